#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>

// Identity of the internal SSD and of the volume that holds the user's data, read once per run.
// Without an internal solid-state disk `model` and `firmware` are absent; the volume facts are
// read regardless.
struct MacDiskInfo {
    std::optional<QString> model;
    std::optional<QString> firmware;
    bool isSolidState = false;
    std::optional<QString> fileSystem;
    std::optional<bool> isEncrypted;  // absent when it could not be determined

    // Read once, on first use, for the disk that holds the home folder.
    static const MacDiskInfo& current();
    // Whether the file system encrypts a folder itself (fscrypt); absent when it cannot tell.
    using FolderEncryption = std::function<std::optional<bool>(const std::string& folder)>;
    static MacDiskInfo read(const platform::SysFs& fs, const std::string& homeFolder,
                            const FolderEncryption& folderEncryption = {});

    bool operator==(const MacDiskInfo&) const = default;
};

namespace disks {

// The home folder with symbolic links resolved.
std::string homeFolder();

// The folder's encryption attribute as statx reports it; absent where the file system has none.
std::optional<bool> isFolderEncrypted(const std::string& folder);

}  // namespace disks

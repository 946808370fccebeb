#pragma once

#include "platform/SysFs.h"

#include <QString>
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
    static MacDiskInfo read(const platform::SysFs& fs, const std::string& homeFolder);

    bool operator==(const MacDiskInfo&) const = default;
};

namespace disks {

// The home folder with symbolic links resolved.
std::string homeFolder();

}  // namespace disks

#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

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

// Where the home folder lives among the block devices; shared with the SMART reader so both speak
// of the same disk.
namespace disks {

// The home folder with symbolic links resolved.
std::string homeFolder();

// Names in /sys/block of the physical disks under the home folder's volume, through partitions,
// device-mapper (LUKS, LVM) and md layers; empty when it cannot be told.
std::vector<std::string> homeDisks(const platform::SysFs& fs, const std::string& homeFolder);

// False for a device behind USB or a hot-pluggable port (Thunderbolt enclosures).
bool isInternalDevice(const platform::SysFs& fs, const std::string& sysfsPath);

}  // namespace disks

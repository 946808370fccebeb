#pragma once

#include "platform/SysFs.h"
#include "readings/MacDiskInfo.h"

#include <string>
#include <vector>

// Where the home folder lives among the block devices; shared by the disk identity and the SMART
// reader so both speak of the same disk.
namespace linuxsys {

// Names in /sys/block of the physical disks under the home folder's volume, through partitions,
// device-mapper (LUKS, LVM) and md layers; empty when it cannot be told.
std::vector<std::string> homeDisks(const platform::SysFs& fs, const std::string& homeFolder);

// False for a device behind USB or a hot-pluggable port (Thunderbolt enclosures).
bool isInternalDevice(const platform::SysFs& fs, const std::string& sysfsPath);

// The internal SSD of the home folder's volume (else any internal SSD) and the volume's facts.
// `folderEncryption` tells of a home folder the file system encrypts itself (fscrypt).
MacDiskInfo readDiskInfo(const platform::SysFs& fs, const std::string& homeFolder,
                         const MacDiskInfo::FolderEncryption& folderEncryption = {});

}  // namespace linuxsys

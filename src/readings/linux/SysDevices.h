#pragma once

#include "platform/SysFs.h"

#include <string>
#include <vector>

namespace linuxsys {

// The sysfs folder a device path leads to and the folders of every parent it hangs from, nearest
// first, up to (not including) /sys/devices; empty when the path leads nowhere.
std::vector<std::string> deviceAndParents(const platform::SysFs& fs, const std::string& sysfsPath);

}  // namespace linuxsys

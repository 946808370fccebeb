/*
 * Walks a device's resolved sysfs folder upward one component at a time, collecting each folder
 * nearest first, and stops at /sys/devices, /sys or the root.
 */
#include "readings/linux/SysDevices.h"

namespace linuxsys {

std::vector<std::string> deviceAndParents(const platform::SysFs& fs, const std::string& sysfsPath)
{
    std::vector<std::string> out;
    auto real = fs.resolve(sysfsPath);
    if (!real) return out;
    std::string p = *real;
    while (p.size() > 1 && p != "/sys/devices" && p != "/sys") {
        out.push_back(p);
        const size_t slash = p.find_last_of('/');
        // Cutting at the last slash drops one component, e.g. "/sys/devices/a/b" becomes
        // "/sys/devices/a"; a slash at index 0 leaves "/", which ends the loop.
        p.erase(slash == 0 || slash == std::string::npos ? 1 : slash);
    }
    return out;
}

}  // namespace linuxsys

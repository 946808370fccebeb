#pragma once

#include "platform/KeptFile.h"
#include "readings/DiskIOSampler.h"

#include <string>
#include <vector>

namespace linuxsys {

// /proc/diskstats for the whole disks: those in /sys/block with a `device` link. Which devices are
// whole disks is looked at again only when the list of devices changed.
class DiskStats : public DiskIOSampler::Source {
public:
    explicit DiskStats(platform::SysFs fs);

    std::optional<DiskIOSampler::Drives> counters() override;

private:
    // A device listed in the statistics, and whether it is a whole disk.
    struct Device {
        std::string name;  // as in sysfs
        bool whole = false;
        platform::KeptFile sequence;  // the disk's sequence number, read at every sample
    };

    platform::SysFs fs_;
    platform::KeptFile stats_;
    std::vector<std::string> listed_;  // the names of the statistics `devices_` was made from
    std::vector<Device> devices_;
};

}  // namespace linuxsys

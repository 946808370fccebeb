#pragma once

#include "platform/Clock.h"
#include "platform/KeptFile.h"
#include "platform/SysFs.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Disk throughput over the interval between two samples (bytes per second, over the disks present in
// both) and the byte totals since boot over all disks, saturating at the largest value.
struct DiskIOReading {
    double readRate = 0;
    double writeRate = 0;
    uint64_t totalRead = 0;
    uint64_t totalWritten = 0;

    bool operator==(const DiskIOReading&) const = default;
};

// Turns the kernel's cumulative per-disk byte counters into rates. Only whole physical disks count:
// partitions, loop, device-mapper, md and zram devices would count the same bytes twice. Not
// thread-safe; one sampler per caller.
class DiskIOSampler {
public:
    struct Counters {
        uint64_t read = 0;
        uint64_t written = 0;
    };
    // Keyed by the disk's name plus its sequence number where the kernel has one, so a disk plugged
    // in again under the same name counts as a new disk instead of a jump in its counters.
    using Drives = std::map<std::string, Counters>;

    explicit DiskIOSampler(platform::SysFs fs = platform::SysFs::system(),
                           const platform::Clock& clock = platform::Clock::system());

    // The first sample, and the first after a failed read, has rates 0 and real totals.
    std::optional<DiskIOReading> sample();

private:
    // A device listed in the statistics, and whether it is a whole disk, found when the list changed.
    struct Device {
        std::string name;  // as in sysfs
        bool whole = false;
        platform::KeptFile sequence;  // the disk's sequence number, read at every sample
    };
    // Absent when the statistics cannot be read or hold no whole disk.
    std::optional<Drives> readCounters();

    struct Previous {
        Drives drives;
        double time = 0;
    };

    platform::SysFs fs_;
    const platform::Clock* clock_;
    std::optional<Previous> previous_;
    platform::KeptFile stats_;
    std::vector<std::string> listed_;  // the names of the statistics `devices_` was made from
    std::vector<Device> devices_;
};

#pragma once

#include "platform/Clock.h"
#include "platform/SysFs.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Disk throughput over the interval between two samples (bytes per second, over the disks present in
// both) and the byte totals since boot over all disks. A total beyond what disks can move
// (`readings::mostBytes`), or one that misses a disk whose counter could not be read, is absent: the
// counters behind it are broken.
struct DiskIOReading {
    double readRate = 0;
    double writeRate = 0;
    std::optional<uint64_t> totalRead = 0;
    std::optional<uint64_t> totalWritten = 0;

    bool operator==(const DiskIOReading&) const = default;
};

// Turns the cumulative per-disk byte counters into rates. Only whole physical disks count: partitions,
// loop, device-mapper, md and zram devices would count the same bytes twice. Not thread-safe; one
// sampler per caller.
class DiskIOSampler {
public:
    // Absent when the kernel's figure could not be read.
    struct Counters {
        std::optional<uint64_t> read = 0;
        std::optional<uint64_t> written = 0;
    };
    // Keyed by the disk's name plus its sequence number where the kernel has one, so a disk plugged
    // in again under the same name counts as a new disk instead of a jump in its counters.
    using Drives = std::map<std::string, Counters>;

    // Where the counters come from.
    class Source {
    public:
        virtual ~Source() = default;
        // Absent when the statistics cannot be read or hold no whole disk.
        virtual std::optional<Drives> counters() = 0;
    };

    DiskIOSampler(std::unique_ptr<Source> source, const platform::Clock& clock);
    // The disks of the kernel under `fs`.
    explicit DiskIOSampler(const platform::SysFs& fs, const platform::Clock& clock = platform::Clock::system());

    // The first sample, and the first after a failed read, has rates 0 and real totals. Nothing when a
    // rate is beyond what disks can carry (`readings::mostBytesPerSecond`): a counter jumped.
    std::optional<DiskIOReading> sample();

private:
    struct Previous {
        Drives drives;
        double time = 0;
    };

    std::unique_ptr<Source> source_;
    const platform::Clock* clock_;
    std::optional<Previous> previous_;
};

#pragma once

#include <cstdint>

// Disk throughput over the interval between two samples (bytes per second, over the disks present in
// both) and the byte totals since boot over all disks, saturating at the largest value.
struct DiskIOReading {
    double readRate = 0;
    double writeRate = 0;
    uint64_t totalRead = 0;
    uint64_t totalWritten = 0;

    bool operator==(const DiskIOReading&) const = default;
};

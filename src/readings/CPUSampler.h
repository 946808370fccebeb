#pragma once

#include <vector>

// CPU load over the interval between two samples, each a 0…1 fraction of all ticks. Nice time counts
// as user time; the machine totals are ratios of sums over all cores, not means of `perCore`.
struct CPUReading {
    double total = 0;
    double user = 0;
    double system = 0;
    std::vector<double> perCore;  // one busy fraction per logical core, in kernel order

    bool operator==(const CPUReading&) const = default;
};

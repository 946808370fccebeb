#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

// The internal NVMe drive's SMART / Health log. The drive keeps its life counters in 128 bits; only
// the low 64 bits are kept, unsigned, so every value the drive can report fits.
struct DiskHealth {
    int64_t percentageUsed = 0;           // of rated endurance; may exceed 100
    int64_t availableSpare = 0;           // percent
    int64_t availableSpareThreshold = 0;  // percent
    bool hasCriticalWarning = false;
    std::optional<int64_t> temperature;   // °C; absent when the drive does not report it
    double bytesWritten = 0;
    double bytesRead = 0;
    uint64_t powerOnHours = 0;
    uint64_t powerCycles = 0;
    uint64_t unsafeShutdowns = 0;
    uint64_t mediaErrors = 0;

    int64_t lifeRemaining() const { return std::max<int64_t>(0, 100 - percentageUsed); }
    bool hasProblem() const
    {
        return hasCriticalWarning || mediaErrors != 0 || availableSpare <= availableSpareThreshold;
    }

    bool operator==(const DiskHealth&) const = default;
};

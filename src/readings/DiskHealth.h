#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform { class SysFs; }
struct NVMeSMARTResult;
struct nvme_passthru_cmd;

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

    // The drive's log, or nothing when no internal NVMe drive gave one (a normal user may not ask).
    // Blocks on the drive's admin command.
    static std::optional<DiskHealth> read();
    static std::optional<DiskHealth> read(const platform::SysFs& fs, const std::string& homeFolder,
                                          const std::function<int(const std::string&, nvme_passthru_cmd&)>& submit);
    static DiskHealth fromSMART(const NVMeSMARTResult& r);

    bool operator==(const DiskHealth&) const = default;
};

#pragma once

#include "readings/Plausible.h"

#include <cstdint>
#include <optional>

// What a phone or tablet can honestly report, with room to spare. A number beyond it comes from a
// broken or hostile reply, or from a hand-edited archive, and reads as not read.
namespace iphone::plausible {

using readings::mostCycles;
inline constexpr std::int64_t mostMilliampHours = 100'000;
inline constexpr std::int64_t mostChargerWatts = 1'000;
inline constexpr std::int64_t mostMillivolts = 30'000;
inline constexpr std::int64_t mostMilliamps = 100'000;
inline constexpr std::int64_t mostFlashBytes = 64'000'000'000'000;  // 64 TB
// A real crash folder holds hundreds of logs and a managed phone some dozens of profiles; the device
// reads five camera modules.
inline constexpr std::int64_t mostCrashLogs = 100'000;
inline constexpr std::int64_t mostProfiles = 10'000;
inline constexpr std::int64_t mostCameras = 64;
// Full charge over design: a worn battery holds less, a new one a little more, twice the design none.
inline constexpr double mostBatteryHealth = 2;

// The value when it lies in low … high, otherwise nothing.
inline std::optional<std::int64_t> within(std::optional<std::int64_t> value, std::int64_t low, std::int64_t high)
{
    if (value && *value >= low && *value <= high) return value;
    return std::nullopt;
}

// Full-charge ÷ design capacity, when both were read and the design is at least 1 mAh; nothing when the
// quotient lies outside 0 … mostBatteryHealth.
inline std::optional<double> batteryHealth(std::optional<std::int64_t> design, std::optional<std::int64_t> full)
{
    if (!design || *design < 1 || !full) return std::nullopt;
    const double health = double(*full) / double(*design);
    if (!(health >= 0 && health <= mostBatteryHealth)) return std::nullopt;
    return health;
}

}  // namespace iphone::plausible

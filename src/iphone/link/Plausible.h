#pragma once

#include <cstdint>
#include <optional>

// What a phone or tablet can honestly report, with room to spare. A number beyond it comes from a
// broken or hostile reply, or from a hand-edited archive, and reads as not read.
namespace iphone::plausible {

inline constexpr std::int64_t mostCycles = 100'000;
inline constexpr std::int64_t mostMilliampHours = 100'000;
inline constexpr std::int64_t mostChargerWatts = 1'000;
inline constexpr std::int64_t mostMillivolts = 30'000;
inline constexpr std::int64_t mostMilliamps = 100'000;
inline constexpr std::int64_t mostFlashBytes = 64'000'000'000'000;  // 64 TB

// The value when it lies in low … high, otherwise nothing.
inline std::optional<std::int64_t> within(std::optional<std::int64_t> value, std::int64_t low, std::int64_t high)
{
    if (value && *value >= low && *value <= high) return value;
    return std::nullopt;
}

}  // namespace iphone::plausible

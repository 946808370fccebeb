#pragma once

#include <cstdint>
#include <optional>

// Where a kept reading of each quantity can lie. The history and the event log come back from disk,
// where anyone may have edited them; a value outside its range is no reading of this machine and
// would be drawn as nonsense. The ranges hold every value the readers can produce, with room to spare.
namespace readingrange {

// Rates are counter differences over the time between two samples, so a counter glitch can make
// them as large as it likes; a petabyte a second is beyond any link or disk.
inline constexpr double maxBytesPerSecond = 1e15;
// The battery level is current ÷ full capacity, not clamped: gauges report a little over full.
inline constexpr double maxBatteryLevel = 2;
inline constexpr double minCelsius = -100;
inline constexpr double maxCelsius = 250;
inline constexpr double maxWatts = 100'000;

// A kept time, in seconds since 2001, is a date a clock can show: from the Unix epoch, where a clock
// that lost its battery starts, to the last of the four-digit years. A clock that ran ahead may leave a
// minute dated a century on, which ages out once the clock gets there; a number beyond any date never
// would, and is no time at all.
inline constexpr double earliestTime = -978'307'200;     // 1970-01-01 UTC
inline constexpr double latestTime = 252'423'993'600;    // 10000-01-01 UTC

// False for NaN.
constexpr bool within(double v, double lower, double upper) { return v >= lower && v <= upper; }

constexpr bool time(double seconds) { return within(seconds, earliestTime, latestTime); }

constexpr bool fraction(double v) { return within(v, 0, 1); }
constexpr bool bytesPerSecond(double v) { return within(v, 0, maxBytesPerSecond); }
constexpr bool batteryLevel(double v) { return within(v, 0, maxBatteryLevel); }
constexpr bool celsius(double v) { return within(v, minCelsius, maxCelsius); }
constexpr bool watts(double v) { return within(v, 0, maxWatts); }
constexpr bool pressureLevel(int64_t v) { return v >= 0 && v <= 2; }
constexpr bool thermalLevel(int64_t v) { return v >= 0 && v <= 3; }

// An absent reading is no wrong one.
template <class T, class Check>
constexpr bool absentOr(const std::optional<T>& v, Check check)
{
    return !v || check(*v);
}

}  // namespace readingrange

#pragma once

#include <cstdint>
#include <optional>

// What a machine's counters can honestly report, with room to spare. A figure beyond it is a broken or
// forged counter and reads as absent.
namespace readings {

// 2^55 bytes (32 PiB): more memory than any machine holds and more than its disks move in decades of
// uptime.
inline constexpr uint64_t mostBytes = uint64_t(1) << 55;

// A terabyte a second: more than all the disks of a machine, or any link it has, can carry.
inline constexpr double mostBytesPerSecond = 1e12;

// Charge cycles of a battery, laptop or phone: one is worn out long before.
inline constexpr int64_t mostCycles = 100'000;

// Threads of a process or of a group of them: the kernel refuses a thread limit beyond its thread-id
// mask (FUTEX_TID_MASK), so no more can exist at once.
inline constexpr int64_t mostThreads = 0x3fffffff;

// a + b, or nothing when either is nothing or the sum does not fit.
template <class T>
constexpr std::optional<T> checkedAdd(std::optional<T> a, std::optional<T> b)
{
    T sum{};
    if (!a || !b || __builtin_add_overflow(*a, *b, &sum)) return std::nullopt;
    return sum;
}

}  // namespace readings

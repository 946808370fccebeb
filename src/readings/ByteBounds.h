#pragma once

#include <cstdint>

namespace readings {

// 2^55 bytes (32 PiB): more memory than any machine holds and more than its disks move in decades of
// uptime. A kernel byte figure beyond it is a broken or forged counter and reads as absent.
inline constexpr uint64_t mostBytes = uint64_t(1) << 55;

}  // namespace readings

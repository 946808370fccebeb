#pragma once

#include <QString>
#include <cstdint>

namespace platform {

enum class ByteCountStyle { File, Memory };

// Our stand-in for the desktop's byte-count formatter: exactly 0 is "0 KB"; file style counts in
// steps of 1000, memory style in steps of 1024; KB, MB, GB, TB, PB carry 0, 1, 2, 2, 2 decimals with
// trailing zeros trimmed; a value that rounds up to a whole step moves to the next unit.
QString byteCountText(int64_t bytes, ByteCountStyle style);
// Counts above the largest signed 64-bit value are held to it.
QString byteCountText(uint64_t bytes, ByteCountStyle style);

}  // namespace platform

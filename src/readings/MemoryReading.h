#pragma once

#include "platform/KeptFile.h"
#include "platform/SysFs.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The whole machine's memory, in bytes. `cached` is not part of `used`; when used + cached < total,
// the three add up to `total`.
struct MemoryReading {
    uint64_t total = 0;
    uint64_t used = 0;
    uint64_t cached = 0;
    uint64_t free = 0;
    uint64_t compressed = 0;
    uint64_t wired = 0;
    uint64_t appFootprint = 0;  // our own process; 0 when it could not be read

    // Nothing when the kernel's memory counters cannot be read.
    static std::optional<MemoryReading> read(const platform::SysFs& fs = platform::SysFs::system());

    bool operator==(const MemoryReading&) const = default;
};

// Memory pressure as the kernel rates it, plus swap and load averages. Swap is 0 and the load list
// empty when they could not be read; the percent is absent then.
struct MacPressureReading {
    std::optional<int64_t> memoryFreePercent;
    uint64_t swapUsed = 0;
    uint64_t swapTotal = 0;
    std::vector<double> loadAverage;  // 1-, 5- and 15-minute, as many as were reported

    // 2 (free ≤ 9 %), 1 (10…24 %), 0 (≥ 25 %); absent without a percent.
    std::optional<int64_t> level() const;
    // "紧张", "偏高" or "正常" (also without a percent).
    QString levelLabel() const;

    // Always a reading; fields that cannot be read are absent, 0 or empty as above.
    static MacPressureReading read(const platform::SysFs& fs = platform::SysFs::system());

    bool operator==(const MacPressureReading&) const = default;
};

// Both readings for a caller that takes them again and again, from kernel files kept open. A pressure
// reading taken right after a memory reading uses the /proc/meminfo text that one read, so a tick
// that takes both reads the file once. Not thread-safe.
class MemoryReader {
public:
    explicit MemoryReader(platform::SysFs fs = platform::SysFs::system());
    MemoryReader(const MemoryReader&) = delete;  // holds a view into its own buffer
    MemoryReader& operator=(const MemoryReader&) = delete;

    std::optional<MemoryReading> memory();
    MacPressureReading pressure();

private:
    uint64_t zramBytes();

    platform::SysFs fs_;
    platform::KeptFolder blocks_;
    platform::KeptFile meminfo_;
    platform::KeptFile status_;
    platform::KeptFile loadavg_;
    std::optional<std::string_view> unusedMeminfo_;  // read by memory(), not yet by pressure()
    std::vector<platform::DirEntry> blockListed_;     // the list `zram_` was made from
    std::vector<platform::KeptFile> zram_;            // each zram device's mm_stat
};

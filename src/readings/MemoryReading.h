#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The whole machine's memory, in bytes. `cached` is not part of `used`; when used + cached < total,
// the three add up to `total`. A figure beyond the machine's memory comes from broken counters and is
// absent; `used` is held to `total`.
struct MemoryReading {
    uint64_t total = 0;
    uint64_t used = 0;
    std::optional<uint64_t> cached = 0;
    std::optional<uint64_t> free = 0;
    std::optional<uint64_t> compressed = 0;
    std::optional<uint64_t> wired = 0;
    uint64_t appFootprint = 0;  // our own process; 0 when it could not be read

    // Nothing when the kernel's memory counters cannot be read, or when its total is beyond any
    // machine's (`readings::mostBytes`).
    static std::optional<MemoryReading> read(const platform::SysFs& fs);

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
    static MacPressureReading read(const platform::SysFs& fs);

    bool operator==(const MacPressureReading&) const = default;
};

// What the kernel counts of memory, in bytes; each figure is absent when it could not be read.
struct MemoryCounters {
    std::optional<uint64_t> total;
    std::optional<uint64_t> free;
    std::optional<uint64_t> available;  // the kernel's estimate of what can be had without swapping
    std::optional<uint64_t> buffers;
    std::optional<uint64_t> cached;  // file pages, shared memory included
    std::optional<uint64_t> shared;
    std::optional<uint64_t> reclaimableSlab;
    std::optional<uint64_t> unreclaimableSlab;
    std::optional<uint64_t> kernelStacks;
    std::optional<uint64_t> pageTables;
    std::optional<uint64_t> compressedPool;  // zswap
    std::optional<uint64_t> swapTotal;
    std::optional<uint64_t> swapFree;
    // Figures whose line the kernel gave but that could not be read (no number, or more bytes than
    // count), as against lines this kernel doesn't give: a sum that needs one of them is no figure.
    using Figure = std::optional<uint64_t> MemoryCounters::*;
    std::vector<Figure> unreadable;

    bool readable(Figure figure) const;
    bool operator==(const MemoryCounters&) const = default;
};

// Both readings for a caller that takes them again and again. A pressure reading taken right after a
// memory reading uses the counters that one read, so a tick that takes both reads them once. Not
// thread-safe.
class MemoryReader {
public:
    // Where the figures come from.
    class Source {
    public:
        virtual ~Source() = default;
        // Nothing when the counters cannot be read at all.
        virtual std::optional<MemoryCounters> counters() = 0;
        // Memory that compressed swap devices hold in RAM besides the pool; nothing when one of them
        // could not be read or their sum does not fit in a count.
        virtual std::optional<uint64_t> compressedDevices() = 0;
        // This process's own share of memory; 0 when it could not be read.
        virtual uint64_t ownFootprint() = 0;
        // The 1-, 5- and 15-minute load averages, as many as could be read.
        virtual std::vector<double> loadAverage() = 0;
    };

    explicit MemoryReader(std::unique_ptr<Source> source);
    // The counters of the kernel under `fs`.
    explicit MemoryReader(const platform::SysFs& fs);

    std::optional<MemoryReading> memory();
    MacPressureReading pressure();

private:
    std::unique_ptr<Source> source_;
    std::optional<MemoryCounters> unused_;  // read by memory(), not yet by pressure()
};

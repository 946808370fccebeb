#pragma once

#include "platform/SysFs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// CPU load over the interval between two samples, each a 0…1 fraction of all ticks. Nice time counts
// as user time; the machine totals are ratios of sums over all cores, not means of `perCore`.
struct CPUReading {
    double total = 0;
    double user = 0;
    double system = 0;
    std::vector<double> perCore;  // one busy fraction per logical core, in kernel order

    bool operator==(const CPUReading&) const = default;
};

// Turns the kernel's cumulative per-core tick counters into the load since the previous call. The
// first call, and the first call after the set of online cores changed, only primes the counters.
// Not thread-safe: one owner calls it.
class CPUSampler {
public:
    // One core's cumulative ticks, identified by its cpu number.
    struct Ticks {
        int64_t cpu = 0;
        uint64_t user = 0;
        uint64_t system = 0;
        uint64_t idle = 0;
        uint64_t nice = 0;

        bool operator==(const Ticks&) const = default;
    };

    // How a counter behaves past its top: 32-bit counters wrap, so the wrapping difference is the true
    // one; 64-bit counters never wrap, so a decrease is a kernel glitch and counts as no ticks.
    enum class CounterWidth { bits32, bits64 };

    // Where the counters come from.
    class Source {
    public:
        virtual ~Source() = default;
        // The per-core counters in the kernel's order; nothing when they cannot be read whole.
        virtual std::optional<std::vector<Ticks>> ticks() = 0;
    };

    explicit CPUSampler(std::unique_ptr<Source> source);
    // The counters of the kernel under `fs`.
    explicit CPUSampler(platform::SysFs fs);

    // The load since the previous successful read, or nothing (priming, no tick passed, unreadable).
    std::optional<CPUReading> sample();

    // The per-core counters in kernel order; nothing when they cannot be read.
    std::optional<std::vector<Ticks>> readTicks() const { return source_->ticks(); }

    // The load between two reads of the same cores (nothing when no tick passed on any core).
    static std::optional<CPUReading> load(const std::vector<Ticks>& previous, const std::vector<Ticks>& now,
                                          CounterWidth width);
    static uint64_t tickDifference(uint64_t previous, uint64_t now, CounterWidth width);

private:
    std::unique_ptr<Source> source_;
    std::vector<Ticks> previous_;
};

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// Where an interface's traffic is counted: Wi‑Fi (wired Ethernet included) or cellular. Interfaces
// that belong to neither are not counted at all.
enum class InterfaceBucket { wifi, cellular };

// How wide the kernel keeps a byte counter. Only a 32-bit counter can wrap within a second; a wider
// one that goes back was restarted.
enum class CounterWidth { bits32, bits64 };

// One interface's byte counters as read.
struct InterfaceCounters {
    InterfaceBucket bucket = InterfaceBucket::wifi;
    uint64_t received = 0;
    uint64_t sent = 0;
    CounterWidth width = CounterWidth::bits64;

    bool operator==(const InterfaceCounters&) const = default;
};

// Counters by interface name.
using InterfaceCounterMap = std::map<std::string, InterfaceCounters>;

// Bytes moved since the previous counters, per bucket.
struct InterfaceDeltas {
    uint64_t wifiReceived = 0;
    uint64_t wifiSent = 0;
    uint64_t cellularReceived = 0;
    uint64_t cellularSent = 0;

    bool operator==(const InterfaceDeltas&) const = default;
};

// Turns two successive counter readings into deltas that survive wraps and restarts.
struct InterfaceCounterTracker {
    // The counters of the previous update, by interface name.
    InterfaceCounterMap last;

    // Deltas per bucket against `last`, which is then replaced (interfaces that went away are
    // forgotten; a new one contributes nothing until the next update). Nothing while `last` was empty.
    std::optional<InterfaceDeltas> update(const InterfaceCounterMap& counters);

    // Bytes between two values of one counter. A 32-bit counter that falls from just under 2^32 to
    // below 2^31 wrapped once; any other decrease is a restart, so the new value is the delta.
    static uint64_t delta(uint64_t old, uint64_t now, CounterWidth width);

    bool operator==(const InterfaceCounterTracker&) const = default;
};

#include "readings/InterfaceCounterTracker.h"

namespace {

constexpr uint64_t twoTo31 = uint64_t(1) << 31;
constexpr uint64_t twoTo32 = uint64_t(1) << 32;

// Totals are held at the largest value rather than wrapping to a small one.
uint64_t addHeld(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

uint64_t InterfaceCounterTracker::delta(uint64_t old, uint64_t now, CounterWidth width)
{
    if (now >= old) return now - old;
    if (width == CounterWidth::bits32 && old > twoTo31 && old < twoTo32 && now < twoTo31)
        return now + twoTo32 - old;
    return now;
}

std::optional<InterfaceDeltas> InterfaceCounterTracker::update(const InterfaceCounterMap& counters)
{
    InterfaceDeltas sums;
    for (const auto& [name, now] : counters) {
        auto before = last.find(name);
        if (before == last.end()) continue;
        uint64_t received = delta(before->second.received, now.received, now.width);
        uint64_t sent = delta(before->second.sent, now.sent, now.width);
        if (now.bucket == InterfaceBucket::wifi) {
            sums.wifiReceived = addHeld(sums.wifiReceived, received);
            sums.wifiSent = addHeld(sums.wifiSent, sent);
        } else {
            sums.cellularReceived = addHeld(sums.cellularReceived, received);
            sums.cellularSent = addHeld(sums.cellularSent, sent);
        }
    }
    const bool primed = !last.empty();
    last = counters;
    if (!primed) return std::nullopt;
    return sums;
}

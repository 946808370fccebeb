/*
 * Turns cumulative interface byte counters into per-second rates and saturating running totals.
 * Each sample reads the counters from `Source` and lets the tracker turn them into per-bucket
 * deltas. Those deltas are then divided by the monotonic time since the previous read.
 */
#include "readings/NetworkSampler.h"

namespace {

// Saturating add: the totals stop at UINT64_MAX instead of wrapping.
uint64_t addHeld(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

NetworkSampler::NetworkSampler(std::unique_ptr<Source> source, const platform::Clock& clock)
    : source_(std::move(source)), clock_(clock)
{
}

std::optional<NetworkReading> NetworkSampler::sample()
{
    auto counters = source_->counters();
    // A failed read returns before the tracker or the time are touched.
    if (!counters) return std::nullopt;
    const double now = clock_.monotonic();
    auto deltas = tracker_.update(*counters);
    const auto previous = previousTime_;
    // Time is stored even when the tracker gives no deltas, so the first successful call primes
    // both.
    previousTime_ = now;
    if (!deltas || !previous) return std::nullopt;
    const double elapsed = now - *previous;
    // Also rejects NaN, which fails every comparison.
    if (!(elapsed > 0)) return std::nullopt;

    wifiTotal_ = addHeld(wifiTotal_, addHeld(deltas->wifiReceived, deltas->wifiSent));
    cellularTotal_ = addHeld(cellularTotal_, addHeld(deltas->cellularReceived, deltas->cellularSent));
    return NetworkReading{double(deltas->wifiReceived) / elapsed, double(deltas->wifiSent) / elapsed,
                          double(deltas->cellularReceived) / elapsed, double(deltas->cellularSent) / elapsed,
                          wifiTotal_, cellularTotal_};
}

#include "readings/DiskIOSampler.h"

#include "readings/Plausible.h"

namespace {

// A counter beyond the bound is broken and gives no rate (nor does the next, as it went back from it).
bool plausible(std::optional<uint64_t> bytes) { return bytes && *bytes <= readings::mostBytes; }

// Absent once the sum misses a counter or passes the bound.
void addBounded(std::optional<uint64_t>& total, std::optional<uint64_t> bytes)
{
    if (!plausible(bytes)) total.reset();
    else if (auto sum = readings::checkedAdd(total, bytes); plausible(sum)) total = sum;
    else total.reset();
}

// What a counter moved since it was last read; nothing when it went back (a restarted driver says
// nothing about the interval) or either reading is missing.
std::optional<uint64_t> moved(std::optional<uint64_t> now, std::optional<uint64_t> was)
{
    if (!plausible(now) || !was || *now < *was) return std::nullopt;
    return *now - *was;
}

}  // namespace

DiskIOSampler::DiskIOSampler(std::unique_ptr<Source> source, const platform::Clock& clock)
    : source_(std::move(source)), clock_(&clock)
{
}

std::optional<DiskIOReading> DiskIOSampler::sample()
{
    auto drives = source_->counters();
    if (!drives) {
        previous_.reset();
        return std::nullopt;
    }
    const double now = clock_->monotonic();
    const double elapsed = previous_ ? now - previous_->time : 0;

    DiskIOReading r;
    for (const auto& [id, c] : *drives) {
        addBounded(r.totalRead, c.read);
        addBounded(r.totalWritten, c.written);
        if (!(elapsed > 0) || !previous_) continue;
        auto old = previous_->drives.find(id);
        if (old == previous_->drives.end()) continue;
        // A counter that went back (a restarted driver) says nothing about this interval.
        const Counters& was = old->second;
        if (auto bytes = moved(c.read, was.read)) r.readRate += double(*bytes) / elapsed;
        if (auto bytes = moved(c.written, was.written)) r.writeRate += double(*bytes) / elapsed;
    }
    previous_ = Previous{std::move(*drives), now};
    // The next second measures from the counters as they now stand.
    if (r.readRate > readings::mostBytesPerSecond || r.writeRate > readings::mostBytesPerSecond) return std::nullopt;
    return r;
}

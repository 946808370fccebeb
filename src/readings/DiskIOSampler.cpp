#include "readings/DiskIOSampler.h"

#include <limits>

namespace {

constexpr uint64_t maxCount = std::numeric_limits<uint64_t>::max();

uint64_t addSaturating(uint64_t a, uint64_t b) { return a > maxCount - b ? maxCount : a + b; }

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
        r.totalRead = addSaturating(r.totalRead, c.read);
        r.totalWritten = addSaturating(r.totalWritten, c.written);
        if (!(elapsed > 0) || !previous_) continue;
        auto old = previous_->drives.find(id);
        if (old == previous_->drives.end()) continue;
        // A counter that went back (a restarted driver) says nothing about this interval.
        if (c.read >= old->second.read) r.readRate += double(c.read - old->second.read) / elapsed;
        if (c.written >= old->second.written) r.writeRate += double(c.written - old->second.written) / elapsed;
    }
    previous_ = Previous{std::move(*drives), now};
    return r;
}

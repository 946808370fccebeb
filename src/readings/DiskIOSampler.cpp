#include "readings/DiskIOSampler.h"

#include "readings/ByteBounds.h"

namespace {

// A counter beyond the bound is broken and gives no rate (nor does the next, as it went back from it).
bool plausible(uint64_t bytes) { return bytes <= readings::mostBytes; }

// Absent once the sum passes the bound; both parts are within it, so the sum cannot wrap.
void addBounded(std::optional<uint64_t>& total, uint64_t bytes)
{
    if (total && plausible(bytes) && plausible(*total + bytes)) *total += bytes;
    else total.reset();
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
        if (c.read >= was.read && plausible(c.read))
            r.readRate += double(c.read - was.read) / elapsed;
        if (c.written >= was.written && plausible(c.written))
            r.writeRate += double(c.written - was.written) / elapsed;
    }
    previous_ = Previous{std::move(*drives), now};
    return r;
}

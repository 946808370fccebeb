#include "readings/MemoryReading.h"

#include "platform/Text.h"
#include "readings/Plausible.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

using readings::checkedAdd;

uint64_t orZero(std::optional<uint64_t> v) { return v.value_or(0); }

uint64_t saturatingSubtract(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// The sum of the figures (one whose line this kernel doesn't give counts 0), or nothing when one of
// them could not be read or the sum does not fit.
std::optional<uint64_t> sumOf(const MemoryCounters& m, std::initializer_list<MemoryCounters::Figure> parts)
{
    std::optional<uint64_t> sum = 0;
    for (const auto part : parts) {
        if (!m.readable(part)) return std::nullopt;
        sum = checkedAdd<uint64_t>(sum, orZero(m.*part));
    }
    return sum;
}

std::optional<MemoryReading> memoryFrom(const MemoryCounters& m, std::optional<uint64_t> compressedDevices, uint64_t footprint)
{
    if (!m.total || *m.total == 0 || *m.total > readings::mostBytes || !m.free) return std::nullopt;
    const uint64_t total = *m.total;

    // The kernel's counters in place of the page counts the categories are defined on:
    //   free count     = free
    //   cached         = buffers + cached − shared + reclaimable slab: file pages and reclaimable slab
    //                    that the kernel drops under pressure (shared memory sits in cached but cannot
    //                    be dropped)
    //   wired          = unreclaimable slab + kernel stacks + page tables: never paged out
    //   compressed     = the compressed pool + compressed swap devices: swapped-out pages kept in RAM
    //   active         = the rest, total − free − cached − wired − compressed (at least 0)
    // so used = active + wired + compressed = total − free − cached, and used + cached + free equals
    // total whenever used + cached < total (that is, whenever free > 0).
    // Each of them is memory the machine has: more than its total is a broken counter and no figure.
    const auto inMemory = [total](std::optional<uint64_t> v) { return v && *v <= total ? v : std::nullopt; };
    using C = MemoryCounters;
    const auto file = sumOf(m, {&C::buffers, &C::cached, &C::reclaimableSlab});
    const auto shared = sumOf(m, {&C::shared});
    const auto cached = inMemory(file && shared ? std::optional(saturatingSubtract(*file, *shared)) : std::nullopt);
    const auto wired = inMemory(sumOf(m, {&C::unreclaimableSlab, &C::kernelStacks, &C::pageTables}));
    const auto pool = sumOf(m, {&C::compressedPool});
    const auto compressor = inMemory(pool ? checkedAdd<uint64_t>(*pool, compressedDevices) : std::nullopt);
    const auto freeCount = inMemory(m.free);

    // A broken figure counts as a missing one; each part is within the total, so the sum cannot wrap.
    const uint64_t c = orZero(cached), w = orZero(wired), z = orZero(compressor);
    const uint64_t active = saturatingSubtract(total, orZero(freeCount) + c + w + z);

    MemoryReading r;
    r.total = total;
    r.used = std::min(total, active + w + z);
    r.cached = cached;
    if (cached && r.used + *cached < total) r.free = total - r.used - *cached;
    else r.free = freeCount;
    r.compressed = compressor;
    r.wired = wired;
    // The footprint counts swapped-out pages too; more than memory and swap together is a broken figure.
    const uint64_t swap = orZero(m.swapTotal);
    const uint64_t most = swap > UINT64_MAX - total ? UINT64_MAX : total + swap;
    r.appFootprint = footprint <= most ? footprint : 0;
    return r;
}

MacPressureReading pressureFrom(const std::optional<MemoryCounters>& m, std::vector<double> loadAverage)
{
    MacPressureReading r;
    if (m) {
        // The kernel's own estimate of memory that can be had without swapping, as a whole percent.
        if (m->total && m->available && *m->total > 0 && *m->total <= readings::mostBytes && *m->available <= *m->total)
            r.memoryFreePercent = int64_t(*m->available / 1024 * 100 / (*m->total / 1024));
        if (m->swapTotal && m->swapFree) {
            r.swapTotal = *m->swapTotal;
            r.swapUsed = saturatingSubtract(*m->swapTotal, *m->swapFree);
        }
    }
    if (loadAverage.size() > 3) loadAverage.resize(3);
    r.loadAverage = std::move(loadAverage);
    return r;
}

}  // namespace

bool MemoryCounters::readable(Figure figure) const
{
    return std::find(unreadable.begin(), unreadable.end(), figure) == unreadable.end();
}

std::optional<MemoryReading> MemoryReading::read(const platform::SysFs& fs)
{
    return MemoryReader(fs).memory();
}

std::optional<int64_t> MacPressureReading::level() const
{
    if (!memoryFreePercent) return std::nullopt;
    if (*memoryFreePercent <= 9) return 2;
    if (*memoryFreePercent <= 24) return 1;
    return 0;
}

QString MacPressureReading::levelLabel() const
{
    if (memoryFreePercent && *memoryFreePercent < 10) return L("紧张");
    if (memoryFreePercent && *memoryFreePercent < 25) return L("偏高");
    return L("正常");
}

MacPressureReading MacPressureReading::read(const platform::SysFs& fs)
{
    return MemoryReader(fs).pressure();
}

MemoryReader::MemoryReader(std::unique_ptr<Source> source) : source_(std::move(source)) {}

std::optional<MemoryReading> MemoryReader::memory()
{
    unused_ = source_->counters();
    if (!unused_) return std::nullopt;
    const auto devices = source_->compressedDevices();
    return memoryFrom(*unused_, devices, source_->ownFootprint());
}

MacPressureReading MemoryReader::pressure()
{
    auto counters = unused_ ? std::move(unused_) : source_->counters();
    unused_.reset();
    return pressureFrom(counters, source_->loadAverage());
}

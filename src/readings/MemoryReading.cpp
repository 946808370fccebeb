#include "readings/MemoryReading.h"

#include "platform/Text.h"
#include "readings/linux/KernelText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using procfs::kibibyteField;

uint64_t orZero(std::optional<uint64_t> v) { return v.value_or(0); }

uint64_t saturatingSubtract(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// Bytes a zram device holds in RAM: the third field of its mm_stat.
uint64_t zramUsed(std::string_view rest)
{
    procfs::nextWord(rest);
    procfs::nextWord(rest);
    return platform::parseUInt(procfs::nextWord(rest)).value_or(0);
}

// This process's own share of memory: its anonymous resident pages plus what of them was swapped out
// (file pages it maps are shared with the page cache and counted there).
uint64_t ownFootprint(std::optional<std::string_view> status)
{
    if (!status) return 0;
    return orZero(kibibyteField(*status, "RssAnon")) + orZero(kibibyteField(*status, "VmSwap"));
}

std::optional<MemoryReading> memoryFrom(std::string_view m, uint64_t zram, uint64_t footprint)
{
    auto total = kibibyteField(m, "MemTotal");
    auto freeCount = kibibyteField(m, "MemFree");
    if (!total || *total == 0 || !freeCount) return std::nullopt;

    // /proc/meminfo in place of the kernel page counts the categories are defined on:
    //   free count     = MemFree
    //   cached         = Buffers + Cached − Shmem + SReclaimable: file pages and reclaimable slab that the
    //                    kernel drops under pressure (shared memory sits in Cached but cannot be dropped)
    //   wired          = SUnreclaim + KernelStack + PageTables: kernel memory that is never paged out
    //   compressed     = zswap pool + zram memory: swapped-out pages kept compressed in RAM
    //   active         = the rest, MemTotal − MemFree − cached − wired − compressed (at least 0)
    // so used = active + wired + compressed = MemTotal − MemFree − cached, and used + cached + free equals
    // total whenever used + cached < total (that is, whenever MemFree > 0).
    uint64_t cached = saturatingSubtract(orZero(kibibyteField(m, "Buffers")) + orZero(kibibyteField(m, "Cached"))
                                             + orZero(kibibyteField(m, "SReclaimable")),
                                         orZero(kibibyteField(m, "Shmem")));
    uint64_t wired = orZero(kibibyteField(m, "SUnreclaim")) + orZero(kibibyteField(m, "KernelStack"))
                     + orZero(kibibyteField(m, "PageTables"));
    uint64_t compressor = orZero(kibibyteField(m, "Zswap")) + zram;
    uint64_t active = saturatingSubtract(*total, *freeCount + cached + wired + compressor);

    MemoryReading r;
    r.total = *total;
    r.used = std::min(*total, active + wired + compressor);
    r.cached = cached;
    r.free = r.used + r.cached < r.total ? r.total - r.used - r.cached : *freeCount;
    r.compressed = compressor;
    r.wired = wired;
    r.appFootprint = footprint;
    return r;
}

MacPressureReading pressureFrom(std::optional<std::string_view> meminfo, std::optional<std::string_view> loadavg)
{
    MacPressureReading r;
    if (meminfo) {
        // The kernel's own estimate of memory that can be had without swapping, as a whole percent.
        auto total = kibibyteField(*meminfo, "MemTotal");
        auto available = kibibyteField(*meminfo, "MemAvailable");
        if (total && available && *total > 0) r.memoryFreePercent = int64_t(*available / 1024 * 100 / (*total / 1024));
        auto swapTotal = kibibyteField(*meminfo, "SwapTotal");
        auto swapFree = kibibyteField(*meminfo, "SwapFree");
        if (swapTotal && swapFree) {
            r.swapTotal = *swapTotal;
            r.swapUsed = saturatingSubtract(*swapTotal, *swapFree);
        }
    }
    if (loadavg) {
        std::string_view rest = *loadavg;
        while (r.loadAverage.size() < 3) {
            const std::string_view token = procfs::nextWord(rest);
            if (token.empty()) break;
            double v = 0;
            auto res = std::from_chars(token.data(), token.data() + token.size(), v);
            if (res.ec != std::errc() || res.ptr != token.data() + token.size() || !std::isfinite(v)) break;
            r.loadAverage.push_back(v);
        }
    }
    return r;
}

}  // namespace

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

MemoryReader::MemoryReader(platform::SysFs fs)
    : fs_(std::move(fs)), blocks_(fs_, "/sys/block"), meminfo_(fs_, "/proc/meminfo", platform::ProcText::whole),
      status_(fs_, "/proc/self/status", platform::ProcText::whole),
      loadavg_(fs_, "/proc/loadavg", platform::ProcText::whole)
{
}

// Memory that compressed swap holds in RAM besides the zswap pool: what each zram device uses. The
// devices are looked for again only when the list of block devices changed.
uint64_t MemoryReader::zramBytes()
{
    auto listed = blocks_.entries();
    if (listed != blockListed_) {
        zram_.clear();
        for (const auto& entry : listed)
            if (entry.name.rfind("zram", 0) == 0) zram_.emplace_back(fs_, "/sys/block/" + entry.name + "/mm_stat");
        blockListed_ = std::move(listed);
    }
    uint64_t sum = 0;
    for (auto& stat : zram_)
        if (auto text = stat.read(4096)) sum += zramUsed(*text);
    return sum;
}

std::optional<MemoryReading> MemoryReader::memory()
{
    unusedMeminfo_ = meminfo_.read(64 * 1024);
    if (!unusedMeminfo_) return std::nullopt;
    return memoryFrom(*unusedMeminfo_, zramBytes(), ownFootprint(status_.read(64 * 1024)));
}

MacPressureReading MemoryReader::pressure()
{
    auto meminfo = unusedMeminfo_ ? unusedMeminfo_ : meminfo_.read(64 * 1024);
    unusedMeminfo_.reset();
    return pressureFrom(meminfo, loadavg_.read(4096));
}

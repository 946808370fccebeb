#include "readings/linux/ProcMemory.h"

#include "readings/Plausible.h"
#include "readings/linux/KernelText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace linuxsys {

namespace {

using procfs::kibibyteField;

// Bytes a zram device holds in RAM: the third field of its mm_stat.
std::optional<uint64_t> zramUsed(std::string_view rest)
{
    procfs::nextWord(rest);
    procfs::nextWord(rest);
    return platform::parseUInt(procfs::nextWord(rest));
}

}  // namespace

ProcMemory::ProcMemory(platform::SysFs fs)
    : fs_(std::move(fs)), blocks_(fs_, "/sys/block"), meminfo_(fs_, "/proc/meminfo", platform::ProcText::whole),
      status_(fs_, "/proc/self/status", platform::ProcText::whole),
      loadavg_(fs_, "/proc/loadavg", platform::ProcText::whole)
{
}

MemoryCounters ProcMemory::parseMeminfo(std::string_view m)
{
    using C = MemoryCounters;
    C c;
    const auto read = [&c, m](C::Figure figure, std::string_view key) {
        const auto value = procfs::colonField(m, key);
        if (!value) return;
        c.*figure = procfs::kibibytes(*value);
        if (!(c.*figure)) c.unreadable.push_back(figure);
    };
    read(&C::total, "MemTotal");
    read(&C::free, "MemFree");
    read(&C::available, "MemAvailable");
    read(&C::buffers, "Buffers");
    read(&C::cached, "Cached");
    read(&C::shared, "Shmem");
    read(&C::reclaimableSlab, "SReclaimable");
    read(&C::unreclaimableSlab, "SUnreclaim");
    read(&C::kernelStacks, "KernelStack");
    read(&C::pageTables, "PageTables");
    read(&C::compressedPool, "Zswap");
    read(&C::swapTotal, "SwapTotal");
    read(&C::swapFree, "SwapFree");
    return c;
}

std::optional<MemoryCounters> ProcMemory::counters()
{
    auto text = meminfo_.read(64 * 1024);
    if (!text) return std::nullopt;
    return parseMeminfo(*text);
}

// The devices are looked for again only when the list of block devices changed.
std::optional<uint64_t> ProcMemory::compressedDevices()
{
    auto listed = blocks_.entries();
    if (listed != blockListed_) {
        zram_.clear();
        for (const auto& entry : listed)
            if (entry.name.rfind("zram", 0) == 0) zram_.emplace_back(fs_, "/sys/block/" + entry.name + "/mm_stat");
        blockListed_ = std::move(listed);
    }
    // A device that can't be read has gone since the list was read; one whose figure is no number
    // leaves no sum.
    std::optional<uint64_t> sum = 0;
    for (auto& stat : zram_)
        if (auto text = stat.read(4096)) {
            const auto used = zramUsed(*text);
            sum = used ? readings::checkedAdd<uint64_t>(sum, *used) : std::nullopt;
        }
    return sum;
}

// Anonymous resident pages plus what of them was swapped out (file pages the process maps are shared
// with the page cache and counted there).
uint64_t ProcMemory::ownFootprint()
{
    auto status = status_.read(64 * 1024);
    if (!status) return 0;
    // A running process always has its resident line; without it (or past counting) half a figure is no figure.
    const auto resident = kibibyteField(*status, "RssAnon");
    const uint64_t swapped = kibibyteField(*status, "VmSwap").value_or(0);
    return !resident || swapped > UINT64_MAX - *resident ? 0 : *resident + swapped;
}

std::vector<double> ProcMemory::loadAverage()
{
    std::vector<double> out;
    auto text = loadavg_.read(4096);
    if (!text) return out;
    std::string_view rest = *text;
    while (out.size() < 3) {
        const std::string_view token = procfs::nextWord(rest);
        if (token.empty()) break;
        double v = 0;
        auto res = std::from_chars(token.data(), token.data() + token.size(), v);
        if (res.ec != std::errc() || res.ptr != token.data() + token.size() || !std::isfinite(v)) break;
        out.push_back(v);
    }
    return out;
}

}  // namespace linuxsys

MemoryReader::MemoryReader(const platform::SysFs& fs) : MemoryReader(std::make_unique<linuxsys::ProcMemory>(fs)) {}

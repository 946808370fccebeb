#include "readings/GPUReading.h"

#include "readings/Plausible.h"
#include "readings/linux/GpuCounters.h"
#include "platform/AbsentFolders.h"
#include "platform/Text.h"
#include "readings/linux/KernelText.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The DRM cards ("card0", "card1", …; not their connectors such as "card0-eDP-1") in number order.
std::vector<std::string> drmCards(const platform::SysFs& fs)
{
    std::vector<std::pair<unsigned, std::string>> cards;
    for (auto& name : platform::listUnlessAbsent(fs, "/sys/class/drm")) {
        std::string_view digits = std::string_view(name).substr(std::min<size_t>(4, name.size()));
        if (name.rfind("card", 0) != 0 || digits.empty()) continue;
        unsigned n = 0;
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) continue;
        cards.emplace_back(n, std::move(name));
    }
    std::sort(cards.begin(), cards.end());
    std::vector<std::string> out;
    for (auto& c : cards) out.push_back(std::move(c.second));
    return out;
}

void consider(const GPUReading& reading, std::optional<GPUReading>& best)
{
    if (!best || reading.utilization > best->utilization) best = reading;
}

std::string_view lastComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The model name udev found for the card's parent device in its hardware database.
std::optional<QString> udevModel(const platform::SysFs& fs, const std::string& device)
{
    auto target = fs.readLink(device);
    auto subsystem = fs.readLink(device + "/subsystem");
    if (!target || !subsystem) return std::nullopt;
    const std::string entry = "/run/udev/data/+" + std::string(lastComponent(*subsystem)) + ":" +
                              std::string(lastComponent(*target));
    auto text = fs.readText(entry, 64 * 1024);
    if (!text) return std::nullopt;
    constexpr std::string_view key = "E:ID_MODEL_FROM_DATABASE=";
    std::string_view rest(*text);
    while (!rest.empty()) {
        std::string_view line = linuxsys::procfs::nextLine(rest);
        if (line.substr(0, key.size()) != key) continue;
        QString model = platform::trimBlanks(platform::utf8UpToNul(line.substr(key.size())));
        if (!model.isEmpty()) return model;
    }
    return std::nullopt;
}

// The card's own memory in use; absent when more than the card has (or than any card could have):
// a broken or saturated counter.
std::optional<uint64_t> vramInUse(const platform::SysFs& fs, const std::string& device)
{
    auto used = fs.readUInt(device + "/mem_info_vram_used");
    auto total = fs.readUInt(device + "/mem_info_vram_total");
    if (!used || *used > std::min(total.value_or(readings::mostBytes), readings::mostBytes)) return std::nullopt;
    return used;
}

// Reads one card (a name such as "card1") and replaces `best` when that card is busier. Cards whose load
// needs the previous read (Intel) count only with `counters`.
void readCard(const platform::SysFs& fs, const std::string& card, std::optional<GPUReading>& best,
              linuxsys::gpuload::Counters* counters)
{
    const std::string device = "/sys/class/drm/" + card + "/device";
    const std::string busyFile = device + "/gpu_busy_percent";
    // Only amdgpu publishes a load; asking whether the file exists wakes nothing.
    if (!fs.exists(busyFile)) {
        if (counters)
            if (auto load = counters->intelLoad(fs, card)) consider(GPUReading{*load, {}, {}, {}}, best);
        return;
    }
    GPUReading reading;  // a sleeping card is idle
    if (!linuxsys::gpuload::runtimeSuspended(fs, device)) {
        auto busy = fs.readInt(busyFile);
        if (!busy) return;
        reading.utilization = std::clamp(double(*busy) / 100.0, 0.0, 1.0);
        reading.memoryInUse = vramInUse(fs, device);
    }
    consider(reading, best);
}

}  // namespace

std::optional<GPUReading> GPUReading::read(const platform::SysFs& fs, linuxsys::gpuload::Counters* counters)
{
    std::optional<GPUReading> best;
    for (const auto& card : drmCards(fs)) readCard(fs, card, best, counters);
    if (counters)
        for (const auto& nvidia : counters->nvidiaCards(fs))
            consider(GPUReading{nvidia.stats.utilization, {}, {}, nvidia.stats.memoryInUse}, best);
    return best;
}

GPUInfo GPUInfo::read(const platform::SysFs& fs, linuxsys::gpuload::Counters* counters)
{
    // No Linux driver publishes a GPU core count, so `coreCount` stays absent. The model is that of a
    // card whose load is shown, not of a card that only drives a display.
    GPUInfo info;
    for (const auto& card : drmCards(fs)) {
        const std::string device = "/sys/class/drm/" + card + "/device";
        if (!fs.exists(device + "/gpu_busy_percent") && !(counters && linuxsys::gpuload::intelIdleFile(fs, card))) continue;
        info.model = udevModel(fs, device);
        if (info.model) return info;
    }
    if (counters) info.model = counters->nvidiaModel(fs);
    return info;
}

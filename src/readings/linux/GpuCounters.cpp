/*
 * Works out GPU load for cards whose own sysfs files give no percentage. Intel load comes from
 * cumulative idle residency sampled across calls. NVIDIA load comes from the Nvml library for each
 * PCI device bound to its driver. Every query checks runtimeSuspended first, so a sleeping device
 * is reported idle instead of being woken. intelLoad keeps a sample per card in previous_, so it
 * only yields a load once the same Counters has been called again.
 */
#include "readings/linux/GpuCounters.h"

#include "platform/AbsentFolders.h"

#include <algorithm>
#include <string_view>

namespace linuxsys::gpuload {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// "0000:01:00.0"
bool isPciAddress(std::string_view s)
{
    // Checks only the length and the separator positions, which is enough to keep device links and
    // skip the driver folder's other entries.
    return s.size() == 12 && s[4] == ':' && s[7] == ':' && s[10] == '.';
}

}  // namespace

bool runtimeSuspended(const platform::SysFs& fs, const std::string& device)
{
    auto status = fs.readText(device + "/power/runtime_status", 64);
    // status is optional, so a missing or unreadable file compares unequal to both and the device
    // counts as awake.
    return status == "suspended" || status == "suspending";
}

std::optional<std::string> intelIdleFile(const platform::SysFs& fs, const std::string& card)
{
    const std::string base = "/sys/class/drm/" + card;
    // i915: the first GT renders; older kernels keep one counter under power/.
    for (const char* p : {"/gt/gt0/rc6_residency_ms", "/power/rc6_residency_ms"})
        if (fs.exists(base + p)) return base + p;
    // xe: each tile has a render GT ("gt0-rc") and possibly a media GT ("gt1-mc").
    std::optional<std::string> first;
    // The xe GTs are scanned in listing order. A GT whose name ends in "-rc" is returned at once;
    // otherwise the first GT that has an idle counter is used.
    for (const auto& tile : fs.list(base + "/device")) {
        if (!startsWith(tile, "tile")) continue;
        for (const auto& gt : fs.list(base + "/device/" + tile)) {
            if (!startsWith(gt, "gt")) continue;
            const std::string idle = base + "/device/" + tile + "/" + gt + "/gtidle/";
            if (!fs.exists(idle + "idle_residency_ms")) continue;
            auto name = fs.readText(idle + "name", 64);
            if (name && endsWith(*name, "-rc")) return idle + "idle_residency_ms";
            if (!first) first = idle + "idle_residency_ms";
        }
    }
    return first;
}

Counters::Counters(const platform::Clock& clock, std::shared_ptr<Nvml> nvml) : clock_(clock), nvml_(std::move(nvml)) {}

std::optional<double> Counters::intelLoad(const platform::SysFs& fs, const std::string& card)
{
    auto file = intelIdleFile(fs, card);
    if (!file) return std::nullopt;
    // A sleeping card is idle. Its counter stands still meanwhile, so the next awake read primes again.
    if (runtimeSuspended(fs, "/sys/class/drm/" + card + "/device")) {
        // Storing no idleMs makes the next awake read take the else branch: it keeps load 0 and
        // stores a fresh sample that primes the counter.
        previous_[card] = Sample{std::nullopt, 0, 0.0};
        return 0.0;
    }
    auto idle = fs.readUInt(*file);
    if (!idle) return std::nullopt;
    Sample next{*idle, clock_.monotonic(), std::nullopt};
    if (auto it = previous_.find(card); it != previous_.end()) {
        const Sample& before = it->second;
        // at is in seconds, hence ×1000. Example: idle grew by 300 ms over 1 s, so the load is 1 −
        // 300/1000 = 0.7.
        const double elapsedMs = (next.at - before.at) * 1000.0;
        // An idle value below the previous one means the counter restarted, so no delta is taken
        // from it.
        if (before.idleMs && *idle >= *before.idleMs && elapsedMs > 0)
            next.load = std::clamp(1.0 - double(*idle - *before.idleMs) / elapsedMs, 0.0, 1.0);
        else
            next.load = before.load;  // just woken, reset or no time passed: the last load stands
    }
    previous_[card] = next;
    return next.load;
}

std::vector<Counters::NvidiaCard> Counters::nvidiaCards(const platform::SysFs& fs)
{
    std::vector<NvidiaCard> out;
    const std::string driver = "/sys/bus/pci/drivers/nvidia/";
    // Most machines never load the driver: its folder is looked for again only now and then.
    for (const auto& address : platform::listUnlessAbsent(fs, driver, clock_)) {
        if (!isPciAddress(address)) continue;
        if (runtimeSuspended(fs, driver + address)) {
            // The card's load is 0 and its memory use is unknown, because asking Nvml would wake
            // it.
            out.push_back({address, Nvml::Stats{0, std::nullopt}});
            continue;
        }
        if (auto stats = nvml_->stats(address)) out.push_back({address, *stats});
    }
    return out;
}

std::optional<QString> Counters::nvidiaModel(const platform::SysFs& fs)
{
    const std::string driver = "/sys/bus/pci/drivers/nvidia/";
    for (const auto& address : platform::listUnlessAbsent(fs, driver, clock_)) {
        if (!isPciAddress(address) || runtimeSuspended(fs, driver + address)) continue;
        // The first awake card whose name Nvml returns wins; cards that give no name are skipped.
        if (auto name = nvml_->name(address)) return name;
    }
    return std::nullopt;
}

}  // namespace linuxsys::gpuload

#include "platform/ThermalState.h"

#include "platform/AbsentFolders.h"

#include <algorithm>
#include <atomic>
#include <string_view>

namespace platform {
namespace {

int tripLevel(std::string_view type)
{
    if (type == "critical" || type == "hot") return 3;
    if (type == "passive") return 2;
    if (type == "active") return 1;
    return 0;
}

std::string_view trimmed(const std::string& s)
{
    std::string_view v(s);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

int zoneLevel(const SysFs& fs, const std::string& zone)
{
    if (auto mode = fs.readText(zone + "/mode", 64); mode && trimmed(*mode) == "disabled") return 0;
    const auto temp = fs.readInt(zone + "/temp");
    if (!temp) return 0;
    int level = 0;
    for (const std::string& name : fs.list(zone)) {
        constexpr std::string_view prefix = "trip_point_", suffix = "_type";
        if (!name.starts_with(prefix) || !name.ends_with(suffix)) continue;
        const std::string base = name.substr(0, name.size() - suffix.size());
        const auto type = fs.readText(zone + "/" + name, 64);
        const auto tripTemp = fs.readInt(zone + "/" + base + "_temp");
        if (!type || !tripTemp || *tripTemp <= 0) continue;
        if (*temp >= *tripTemp) level = std::max(level, tripLevel(trimmed(*type)));
    }
    return level;
}

}  // namespace

int readThermalState(const SysFs& fs)
{
    int level = 0;
    for (const std::string& name : listUnlessAbsent(fs, "/sys/class/thermal")) {
        if (!name.starts_with("thermal_zone")) continue;
        level = std::max(level, zoneLevel(fs, "/sys/class/thermal/" + name));
    }
    return level;
}

struct ThermalStateSource::State {
    explicit State(SysFs f) : fs(std::move(f)) {}
    SysFs fs;
    std::atomic<int> value{0};
    std::atomic<bool> reading{false};
};

ThermalStateSource::ThermalStateSource(SysFs fs, Post post)
    : state_(std::make_shared<State>(std::move(fs))), post_(std::move(post))
{
    refresh();
}

int ThermalStateSource::current()
{
    const int value = state_->value.load();
    refresh();
    return value;
}

void ThermalStateSource::refresh()
{
    if (!post_ || state_->reading.exchange(true)) return;
    post_([state = state_] {
        state->value.store(readThermalState(state->fs));
        state->reading.store(false);
    });
}

}  // namespace platform

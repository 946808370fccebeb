#include "platform/ThermalState.h"

#include "platform/AbsentFolders.h"

#include <algorithm>
#include <atomic>
#include <optional>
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

// The highest level of the zones; absent when the machine has none.
std::optional<int> zonesLevel(const SysFs& fs)
{
    std::optional<int> level;
    for (const std::string& name : listUnlessAbsent(fs, "/sys/class/thermal")) {
        if (!name.starts_with("thermal_zone")) continue;
        level = std::max(level.value_or(0), zoneLevel(fs, "/sys/class/thermal/" + name));
    }
    return level;
}

}  // namespace

int readThermalState(const SysFs& fs) { return zonesLevel(fs).value_or(0); }

struct ThermalStateSource::State {
    State(SysFs f, const Clock& c) : fs(std::move(f)), clock(c) {}
    SysFs fs;
    const Clock& clock;
    std::atomic<int> value{0};
    std::atomic<bool> reading{false};
    std::atomic<double> zonelessSince{-1};  // when a read last found no zone; < 0 while there are zones
};

ThermalStateSource::ThermalStateSource(SysFs fs, Post post, const Clock& clock)
    : state_(std::make_shared<State>(std::move(fs), clock)), post_(std::move(post))
{
    refresh();
}

int ThermalStateSource::current()
{
    const int value = state_->value.load();
    refresh();
    return value;
}

// A machine without thermal zones (most virtual machines) has nothing to read until a driver adds
// one, so it is looked at again only now and then instead of every second.
void ThermalStateSource::refresh()
{
    const double zoneless = state_->zonelessSince.load();
    if (zoneless >= 0) {
        const double age = state_->clock.monotonic() - zoneless;
        if (age >= 0 && age < absentFolderRecheck) return;
    }
    if (!post_ || state_->reading.exchange(true)) return;
    post_([state = state_] {
        const std::optional<int> level = zonesLevel(state->fs);
        state->value.store(level.value_or(0));
        state->zonelessSince.store(level ? -1.0 : state->clock.monotonic());
        state->reading.store(false);
    });
}

}  // namespace platform

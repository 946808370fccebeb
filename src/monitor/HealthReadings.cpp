#include "monitor/HealthReadings.h"

#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace {

std::optional<int64_t> pressureLevel(const MacPressureReading& pressure)
{
    if (!pressure.memoryFreePercent) return std::nullopt;
    const int64_t free = *pressure.memoryFreePercent;
    return free < 10 ? 2 : free < 25 ? 1 : 0;
}

// Halves away from zero. A health figure that is not a number counts as missing, and a wild one is
// held to a range an integer can take.
std::optional<int64_t> healthPercent(std::optional<double> health)
{
    if (!health || !std::isfinite(*health)) return std::nullopt;
    return int64_t(std::round(std::clamp(*health * 100.0, -1e15, 1e15)));
}

}  // namespace

HealthInput makeHealthInput(const HealthReadings& r)
{
    HealthInput in;
    in.deviceName = r.device.productName.value_or(r.device.modelIdentifier) + QStringLiteral(" · ") + r.device.chip;
    in.systemVersion = r.device.systemVersion;

    if (!r.cpuHistory.samples.empty()) {
        double sum = 0;
        for (const Sample& s : r.cpuHistory.samples) sum += s.value;
        in.cpuAverage = sum / double(r.cpuHistory.samples.size());
    }
    if (r.memory) in.memoryUsed = r.memory->total == 0 ? 0.0 : double(r.memory->used) / double(r.memory->total);
    in.memoryPressureLevel = pressureLevel(r.pressure);
    in.storage = r.storage;
    in.thermalLevel = r.thermalState >= 1 && r.thermalState <= 3 ? r.thermalState : 0;

    if (r.battery) {
        in.batteryHealthPercent = healthPercent(r.battery->health);
        in.batteryCycleCount = r.battery->cycleCount;
        in.batteryLevel = r.battery->level;
        in.isCharging = r.battery->isCharging;
        in.batteryMissingHint = L("读不到电池健康度。");
    } else {
        in.batteryMissingHint = L("这台 Mac 没有电池。");
    }

    if (r.sensors && r.sensors->cpu) in.cpuTemperature = r.sensors->cpu->maximum;
    if (r.diskHealth) {
        in.diskLifeRemaining = r.diskHealth->lifeRemaining();
        in.diskHasProblem = r.diskHealth->hasProblem();
    }
    return in;
}

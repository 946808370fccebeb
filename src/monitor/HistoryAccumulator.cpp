#include "monitor/HistoryAccumulator.h"

#include "monitor/AlertSnapshot.h"
#include "monitor/ReadingRanges.h"
#include "monitor/RecordJson.h"

#include <algorithm>

MinuteSample gatherMinuteSample(const HistoryReadings& r, int32_t ownPid)
{
    MinuteSample s;
    if (r.sensors && r.sensors->cpu) {
        s.temperature = r.sensors->cpu->average;
        s.peakTemperature = r.sensors->cpu->maximum;
    }
    for (const ProcessUsage& p : r.topByCPU) {
        if (isOwnProcess(p, ownPid)) continue;
        s.topApp = p.name;
        s.topAppCPU = p.cpu;
        break;
    }
    if (r.cpu) s.cpu = r.cpu->total;
    if (r.memory) s.memory = r.memory->total == 0 ? 0.0 : double(r.memory->used) / double(r.memory->total);
    if (r.gpu) s.gpu = r.gpu->utilization;
    s.pressureLevel = r.pressure.level();
    if (r.battery) s.battery = r.battery->level;
    if (r.power) s.power = r.power->systemLoad;
    if (r.network) {
        s.down = r.network->wifiDown + r.network->cellularDown;
        s.up = r.network->wifiUp + r.network->cellularUp;
    }
    if (r.diskIO) {
        s.diskRead = r.diskIO->readRate;
        s.diskWrite = r.diskIO->writeRate;
    }
    s.thermalState = r.thermalState;
    if (r.storage) s.storageFreeFraction = storageFreeFraction(*r.storage);
    return s;
}

void HistoryAccumulator::add(const MinuteSample& s)
{
    if (!s.cpu || !s.memory) return;
    count += 1;
    cpu += *s.cpu;
    memory += *s.memory;
    down += s.down;
    up += s.up;
    diskRead += s.diskRead;
    diskWrite += s.diskWrite;
    if (s.pressureLevel) pressureLevel = pressureLevel ? std::max(*pressureLevel, *s.pressureLevel) : *s.pressureLevel;
    const int64_t thermal = ::thermalLevel(s.thermalState);
    thermalLevel = thermalLevel ? std::max(*thermalLevel, thermal) : thermal;
    if (s.storageFreeFraction) storageFreeFraction = s.storageFreeFraction;
    if (s.temperature) {
        temperatureSum += *s.temperature;
        temperatureCount += 1;
    }
    if (s.peakTemperature)
        peakTemperature = peakTemperature ? std::max(*peakTemperature, *s.peakTemperature) : *s.peakTemperature;
    if (s.battery) battery = s.battery;
    if (s.gpu) {
        gpuSum += *s.gpu;
        gpuCount += 1;
    }
    if (s.power) {
        powerSum += *s.power;
        powerCount += 1;
    }
    if (s.topApp) topApps[*s.topApp] += s.topAppCPU;
}

std::optional<HistoryRecord> HistoryAccumulator::makeRecord(Date start) const
{
    if (count == 0) return std::nullopt;
    const double n = double(count);
    HistoryRecord r;
    r.time = start;
    r.cpu = cpu / n;
    r.memory = memory / n;
    // The two values no reader bounds are held inside what the history file takes back, so that a
    // counter glitch or an overfull battery gauge never costs the whole minute at the next start.
    const auto rate = [n](double sum) { return std::min(sum / n, readingrange::maxBytesPerSecond); };
    r.down = rate(down);
    r.up = rate(up);
    r.diskRead = rate(diskRead);
    r.diskWrite = rate(diskWrite);
    if (temperatureCount > 0) r.temperature = temperatureSum / double(temperatureCount);
    if (gpuCount > 0) r.gpu = gpuSum / double(gpuCount);
    if (powerCount > 0) r.power = powerSum / double(powerCount);
    r.pressureLevel = pressureLevel;
    r.thermalLevel = thermalLevel;
    r.storageFreeFraction = storageFreeFraction;
    if (battery) r.battery = std::min(*battery, readingrange::maxBatteryLevel);
    r.peakTemperature = peakTemperature;
    r.topApp = recordjson::nameLine(topApp(topApps));
    return r;
}

std::optional<QString> HistoryAccumulator::topApp(const std::map<QString, double>& topApps)
{
    std::optional<std::pair<QString, double>> best;
    for (const auto& [name, sum] : topApps)
        if (!best || sum > best->second) best = std::make_pair(name, sum);
    if (!best) return std::nullopt;
    return best->first;
}

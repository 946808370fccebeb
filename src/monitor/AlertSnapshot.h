#pragma once

#include "platform/Date.h"
#include "readings/MacSensors.h"
#include "readings/MemoryReading.h"
#include "readings/ProcessSampler.h"
#include "readings/StorageReading.h"

#include <cstdint>
#include <optional>
#include <vector>

// What one alert evaluation looks at.
struct AlertSnapshot {
    std::optional<double> cpu;                 // total load of this tick, 0…1
    std::optional<double> memoryUsedFraction;  // used ÷ total
    std::optional<int64_t> memoryPressureLevel;  // 0 normal, 1 raised, 2 critical
    std::optional<double> storageFreeFraction;
    int64_t thermalLevel = 0;                  // 0…3
    std::optional<double> cpuTemperature;      // hottest CPU sensor, °C, from a fresh sample only
    std::optional<ProcessUsage> topCPU;        // busiest application other than this program
    std::optional<ProcessUsage> topMemory;

    bool operator==(const AlertSnapshot&) const = default;
};

// The monitor's stored readings at one tick, as the snapshot needs them. `cpu` is the total of this
// tick's CPU sample (none when the sampler gave nothing this tick), not the stored reading.
struct AlertReadings {
    std::optional<double> cpu;
    std::optional<MemoryReading> memory;
    MacPressureReading pressure;
    std::optional<StorageReading> storage;
    int64_t thermalState = 0;
    std::optional<SensorReading> sensors;
    std::optional<Date> sensorSampleTime;
    std::vector<ProcessUsage> topByCPU;
    std::vector<ProcessUsage> topByMemory;
    std::optional<Date> processSampleTime;
};

// Sensor and process samples count only when taken 0…5 s before `now`. The program leaves itself
// out of the top processes by its process id.
AlertSnapshot makeAlertSnapshot(const AlertReadings& readings, Date now, int32_t ownPid);

// The thermal state as a level 0…3; anything unknown counts as 0.
inline int64_t thermalLevel(int64_t thermalState)
{
    return thermalState >= 1 && thermalState <= 3 ? thermalState : 0;
}

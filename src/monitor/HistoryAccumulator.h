#pragma once

#include "monitor/HistoryRecord.h"
#include "platform/Date.h"
#include "readings/CPUSampler.h"
#include "readings/DiskIOSampler.h"
#include "readings/GPUReading.h"
#include "readings/MacSensors.h"
#include "readings/MemoryReading.h"
#include "readings/NetworkSampler.h"
#include "readings/PowerReading.h"
#include "readings/ProcessSampler.h"
#include "readings/StorageReading.h"

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The monitor's stored readings at one tick, whatever their age, as the minute history needs them.
struct HistoryReadings {
    std::optional<CPUReading> cpu;
    std::optional<MemoryReading> memory;
    MacPressureReading pressure;
    std::optional<GPUReading> gpu;
    std::optional<NetworkReading> network;
    std::optional<DiskIOReading> diskIO;
    std::optional<MacPowerReading> power;
    std::optional<MacBatteryReading> battery;
    std::optional<StorageReading> storage;
    int64_t thermalState = 0;
    std::optional<SensorReading> sensors;
    std::vector<ProcessUsage> topByCPU;
};

// What one tick adds to the open minute. Network and disk rates are 0 without a reading; the
// others are absent.
struct MinuteSample {
    std::optional<double> cpu;
    std::optional<double> memory;  // used fraction
    std::optional<double> temperature;      // CPU group average
    std::optional<double> peakTemperature;  // CPU group maximum
    std::optional<QString> topApp;          // first application by CPU that is not this program
    double topAppCPU = 0;
    std::optional<double> gpu;
    std::optional<int64_t> pressureLevel;
    std::optional<double> battery;
    std::optional<double> power;
    double down = 0;
    double up = 0;
    double diskRead = 0;
    double diskWrite = 0;
    int64_t thermalState = 0;  // raw
    std::optional<double> storageFreeFraction;

    bool operator==(const MinuteSample&) const = default;
};

// The program leaves itself out of the top application by its process id.
MinuteSample gatherMinuteSample(const HistoryReadings& readings, int32_t ownPid);

// The running sums of the open minute (HistoryStore::Accumulator).
struct HistoryAccumulator {
    int64_t count = 0;
    double gpuSum = 0;
    int64_t gpuCount = 0;
    double powerSum = 0;
    int64_t powerCount = 0;
    double cpu = 0;
    double memory = 0;
    double down = 0;
    double up = 0;
    double diskRead = 0;
    double diskWrite = 0;
    double temperatureSum = 0;
    int64_t temperatureCount = 0;
    std::optional<double> peakTemperature;
    std::optional<int64_t> pressureLevel;
    std::optional<int64_t> thermalLevel;
    std::optional<double> storageFreeFraction;
    std::optional<double> battery;
    std::map<QString, double> topApps;  // name → CPU summed over the ticks it was on top

    // A sample without a CPU or a memory value adds nothing.
    void add(const MinuteSample& sample);
    // The minute as a record stamped `start`; none when no tick was added.
    std::optional<HistoryRecord> makeRecord(Date start) const;

    // The name with the largest sum; among equal sums the first met; none for an empty map.
    static std::optional<QString> topApp(const std::map<QString, double>& topApps);

    bool operator==(const HistoryAccumulator&) const = default;
};

#pragma once

#include "readings/StorageReading.h"

#include <QString>
#include <cstdint>
#include <optional>

// What the health check scores, taken from the monitor's readings of one moment.
struct HealthInput {
    QString deviceName;
    QString systemVersion;
    std::optional<double> cpuAverage;              // 0…1
    std::optional<double> memoryUsed;              // 0…1
    std::optional<int64_t> memoryPressureLevel;    // 0…2
    std::optional<StorageReading> storage;
    int64_t thermalLevel = 0;                      // 0…3
    std::optional<int64_t> batteryHealthPercent;
    std::optional<int64_t> batteryCycleCount;
    std::optional<double> batteryLevel;            // 0…1
    bool isCharging = false;
    std::optional<double> cpuTemperature;          // °C
    std::optional<int64_t> diskLifeRemaining;      // percent
    bool diskHasProblem = false;
    std::optional<QString> batteryMissingHint;

    bool operator==(const HealthInput&) const = default;
};

#pragma once

#include "platform/Date.h"

#include <cstdint>
#include <optional>

// The battery figures of one analytics log. Kept in memory only.
struct BatteryHealthRecord {
    Date recordedAt;  // from the log, else the import moment
    int64_t cycleCount = 0;
    std::optional<int> maximumCapacityPercent;
    std::optional<int> currentCapacity;  // nominal full-charge capacity, mAh
    std::optional<double> averageTemperature;  // °C
    std::optional<double> maximumTemperature;  // °C
    std::optional<int64_t> operatingHours;
    Date importedAt;
    std::optional<bool> inferredDate;  // absent reads as false

    Date id() const { return recordedAt; }
    bool hasInferredDate() const { return inferredDate.value_or(false); }

    bool operator==(const BatteryHealthRecord&) const = default;
};

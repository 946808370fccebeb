#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Average and hottest of one sensor group, °C, over the sensors that currently read 5…130.
struct TemperatureGroup {
    double average = 0;
    double maximum = 0;

    bool operator==(const TemperatureGroup&) const = default;
};

// One fan by its index from 0. Minimum and maximum are 0 when the controller does not report them.
struct FanReading {
    int64_t id = 0;
    double rpm = 0;
    double minimum = 0;
    double maximum = 0;

    bool operator==(const FanReading&) const = default;
};

// One read of the temperature sensors and fans. A group is absent when none of its sensors gave a
// plausible value at this moment; only fans that reported a speed are listed, by ascending index.
struct SensorReading {
    std::optional<TemperatureGroup> cpu;
    std::optional<TemperatureGroup> gpu;
    std::optional<TemperatureGroup> ssd;
    std::optional<TemperatureGroup> battery;
    std::vector<FanReading> fans;

    bool operator==(const SensorReading&) const = default;
};

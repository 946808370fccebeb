#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Power draw in watts with one decimal. The adapter fields are present only while external power
// is connected; `battery` is positive while charging and negative while discharging.
struct MacPowerReading {
    std::optional<double> systemLoad;
    std::optional<double> adapterInput;
    std::optional<double> battery;
    std::optional<int64_t> adapterWatts;
    std::optional<QString> adapterName;

    bool operator==(const MacPowerReading&) const = default;
};

// The internal battery. `level` is current ÷ maximum capacity, not clamped; `health` is maximum ÷
// design capacity, at most 1. Minutes are to full while charging, else to empty; absent while the
// system is still estimating.
struct MacBatteryReading {
    double level = 0;
    bool isCharging = false;
    bool isPluggedIn = false;
    std::optional<int64_t> minutesRemaining;
    std::optional<int64_t> cycleCount;
    std::optional<double> health;

    bool operator==(const MacBatteryReading&) const = default;
};

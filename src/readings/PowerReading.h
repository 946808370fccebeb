#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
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

    // The machine's power supplies now; absent without an internal battery, or when neither the
    // system load nor the battery's power can be read.
    static std::optional<MacPowerReading> read(const platform::SysFs& fs);
    // The same from the smart-battery service's properties.
    static std::optional<MacPowerReading> fromService(const std::optional<QVariantMap>& service);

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

    // The first internal battery; absent without one.
    static std::optional<MacBatteryReading> read(const platform::SysFs& fs);
    // The same from power-source descriptions (in order) and the smart-battery service.
    static std::optional<MacBatteryReading> fromSources(const std::optional<QVariantList>& sources,
                                                        const std::optional<QVariantMap>& service);
    // Fills `cycleCount` and `health` from the service; without one the reading stays as it is.
    static void readSmartBattery(MacBatteryReading& reading, const std::optional<QVariantMap>& service);
    // The service's integer under `key`, else batteryData's.
    static std::optional<int64_t> smartBatteryInt(const QString& key, const QVariantMap& service,
                                                  const std::optional<QVariantMap>& batteryData);

    bool operator==(const MacBatteryReading&) const = default;
};

// Service property values. An invalid QVariant stands for a missing value.

// The number's value as a 64-bit integer (fractions cut off); absent for anything else.
std::optional<int64_t> int64Value(const QVariant& value);
// A number with an exact integer value.
std::optional<int64_t> integerValue(const QVariant& value);
// The value under `key`, or nothing.
std::optional<QVariant> dictionaryValue(const QString& key, const QVariantMap& dictionary);
// The value when it is a dictionary / a text / a Boolean.
std::optional<QVariantMap> mapValue(const QVariant& value);
std::optional<QString> textValue(const QVariant& value);
std::optional<bool> boolValue(const QVariant& value);

/*
 * Extracts power and battery figures from the property dictionaries of a power service and from
 * power-source descriptions. Free helpers pull typed values out of QVariants, giving nothing for a
 * wrong type or an unrepresentable value. `fromService` combines telemetry, voltage and current,
 * and adapter details into watts. `fromSources` takes the first usable internal battery, then
 * `readSmartBattery` adds its cycle count and health from the service.
 */
#include "readings/PowerReading.h"

#include "platform/Text.h"

#include <QMetaType>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Watts with one decimal from `value` in units of 1/`perTenth` tenths of a watt, half away from zero.
double tenthsOfWatts(int64_t value, int64_t perTenth)
{
    // |value| stays far below the overflow bound: callers check their ranges first.
    int64_t tenths = (std::llabs(value) + perTenth / 2) / perTenth;
    // Rounding the magnitude makes halves go away from zero: 12345 with perTenth 100 gives
    // (12345+50)/100 = 123 tenths, so 12.3 W; -12345 gives -12.3 W.
    return double(value < 0 ? -tenths : tenths) / 10.0;
}

std::optional<double> telemetryWatts(const std::optional<QVariantMap>& telemetry, const char* key)
{
    if (!telemetry) return std::nullopt;
    auto mw = int64Value(telemetry->value(key));
    // Telemetry is in milliwatts, accepted from 0 up to under 1,000 W: 12345 mW reads as 12.3 W.
    if (!mw || *mw < 0 || *mw >= 1'000'000) return std::nullopt;
    return tenthsOfWatts(*mw, 100);
}

std::optional<int64_t> firstInt64(std::initializer_list<QVariant> candidates)
{
    // The first candidate that is a number wins; missing keys give invalid QVariants, which fall
    // through.
    for (const auto& v : candidates)
        if (auto n = int64Value(v)) return n;
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> int64Value(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::Short: case QMetaType::Long: case QMetaType::LongLong:
    case QMetaType::Char: case QMetaType::SChar:
        // Signed types widen to 64 bits exactly.
        return value.toLongLong();
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::ULong: case QMetaType::ULongLong:
    case QMetaType::UChar: {
        qulonglong u = value.toULongLong();
        // Unsigned values above INT64_MAX cannot be represented and read as absent.
        if (u > qulonglong(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return int64_t(u);
    }
    case QMetaType::Double: case QMetaType::Float: {
        double d = value.toDouble();
        // Accepts exactly the int64 range, from -2^63 inclusive to 2^63 exclusive. The cast
        // truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
        return int64_t(d);
    }
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> integerValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        double d = value.toDouble();
        // Fractional doubles are rejected (3.0 gives 3, 3.5 gives nothing); non-floating types go
        // straight to int64Value.
        if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
    }
    return int64Value(value);
}

std::optional<QVariant> dictionaryValue(const QString& key, const QVariantMap& dictionary)
{
    auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QVariantMap> mapValue(const QVariant& value)
{
    // An exact type check: no conversion from other types is tried.
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return value.toMap();
}

std::optional<QString> textValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

std::optional<bool> boolValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

std::optional<MacPowerReading> MacPowerReading::fromService(const std::optional<QVariantMap>& service)
{
    if (!service) return std::nullopt;
    const QVariantMap& s = *service;
    auto telemetry = mapValue(s.value("PowerTelemetryData"));
    // A missing or non-Boolean flag counts as not connected, which leaves the adapter fields
    // empty.
    const bool external = boolValue(s.value("ExternalConnected")).value_or(false);

    MacPowerReading r;
    r.systemLoad = telemetryWatts(telemetry, "SystemLoad");
    if (external) r.adapterInput = telemetryWatts(telemetry, "SystemPowerIn");

    auto batteryData = mapValue(s.value("BatteryData"));
    const QVariant none;
    // Top-level keys win over BatteryData's; `none` is an invalid QVariant, so a missing
    // BatteryData adds no candidate.
    auto voltage = firstInt64({s.value("Voltage"), batteryData ? batteryData->value("Voltage") : none});
    auto amperage = firstInt64({s.value("InstantAmperage"), s.value("Amperage"),
                                batteryData ? batteryData->value("InstantAmperage") : none});
    // The divisor treats the product as microwatts (millivolts × milliamps): 12000 × -1500 =
    // -18,000,000 gives 180 tenths, so -18.0 W. The bounds keep the product below 5×10^9.
    if (voltage && amperage && *voltage >= 1 && *voltage <= 99'999 && *amperage >= -49'999 && *amperage <= 49'999)
        r.battery = tenthsOfWatts(*amperage * *voltage, 100'000);
    // Batteries that report power instead of current (most ACPI ones) give it directly.
    if (!r.battery)
        if (auto mw = int64Value(s.value("BatteryPower")); mw && *mw > -1'000'000 && *mw < 1'000'000)
            r.battery = tenthsOfWatts(*mw, 100);

    if (external) {
        if (auto details = mapValue(s.value("AdapterDetails"))) {
            // Any integer type is taken as it is.
            r.adapterWatts = int64Value(details->value("Watts"));
            if (auto name = textValue(details->value("Name"))) r.adapterName = platform::trimBlanks(*name);
        }
    }

    // A load that is missing or zero is derived. With no battery figure either, the reading is
    // nothing. While discharging, the load is the drain: a battery at -18.0 W gives a load of 18.0
    // W. Otherwise the load stays as it was.
    if (!r.systemLoad || *r.systemLoad == 0) {
        if (!r.battery && !r.systemLoad) return std::nullopt;
        if (r.battery && *r.battery < 0) r.systemLoad = -*r.battery;
    }
    return r;
}

std::optional<MacBatteryReading> MacBatteryReading::fromSources(const std::optional<QVariantList>& sources,
                                                                const std::optional<QVariantMap>& service)
{
    if (!sources) return std::nullopt;
    for (const QVariant& source : *sources) {
        auto desc = mapValue(source);
        if (!desc) continue;
        // Only internal batteries count, and the first usable one wins.
        if (textValue(desc->value("Type")) != QStringLiteral("InternalBattery")) continue;
        auto current = integerValue(desc->value("Current Capacity"));
        auto max = integerValue(desc->value("Max Capacity"));
        // A maximum of 0 or less is skipped, which also prevents dividing by zero.
        if (!current || !max || *max <= 0) continue;

        MacBatteryReading r;
        r.isCharging = boolValue(desc->value("Is Charging")).value_or(false);
        r.isPluggedIn = textValue(desc->value("Power Source State")) == QStringLiteral("AC Power");
        // The charging flag picks the key. Values below 1, such as 0 or negative while estimating,
        // stay absent.
        auto minutes = integerValue(desc->value(r.isCharging ? "Time to Full Charge" : "Time to Empty"));
        if (minutes && *minutes >= 1) r.minutesRemaining = minutes;
        // Not clamped: a current capacity of 105 over a maximum of 100 gives 1.05.
        r.level = double(*current) / double(*max);
        readSmartBattery(r, service);
        return r;
    }
    return std::nullopt;
}

std::optional<int64_t> MacBatteryReading::smartBatteryInt(const QString& key, const QVariantMap& service,
                                                          const std::optional<QVariantMap>& batteryData)
{
    // The service's top level is tried first, then BatteryData; a non-integral value is skipped.
    if (auto v = integerValue(service.value(key))) return v;
    if (batteryData)
        if (auto v = integerValue(batteryData->value(key))) return v;
    return std::nullopt;
}

void MacBatteryReading::readSmartBattery(MacBatteryReading& reading, const std::optional<QVariantMap>& service)
{
    if (!service) return;
    auto batteryData = mapValue(service->value("BatteryData"));
    reading.cycleCount = smartBatteryInt("CycleCount", *service, batteryData);
    auto design = smartBatteryInt("DesignCapacity", *service, batteryData);
    // Without a positive design capacity, health stays absent; the cycle count is already set.
    if (!design || *design <= 0) return;
    auto maxCapacity = smartBatteryInt("AppleRawMaxCapacity", *service, batteryData);
    if (!maxCapacity) maxCapacity = smartBatteryInt("NominalChargeCapacity", *service, batteryData);
    if (!maxCapacity) return;
    // The raw maximum is preferred over the nominal one. The ratio is capped: 5200 over 5000 gives
    // 1.0, and 4000 over 5000 gives 0.8.
    reading.health = std::min(1.0, double(*maxCapacity) / double(*design));
}

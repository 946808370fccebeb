/*
 * Checks MacPowerReading::fromService against property maps shaped like a battery service's:
 * system load and adapter input in milliwatts under PowerTelemetryData, battery voltage and
 * current in millivolts and milliamps, and adapter details. Each ServiceCase pairs a map, or no
 * map at all, with the whole expected reading, and they are compared by equality, so every field
 * counts. The last test pins the helpers that turn QVariant values into integers.
 */
#include "readings/PowerReading.h"

#include <gtest/gtest.h>

namespace {

// Values are stored as qlonglong; a missing argument leaves its key out instead of storing zero.
QVariantMap telemetry(std::optional<qlonglong> systemLoad, std::optional<qlonglong> powerIn = std::nullopt)
{
    QVariantMap t;
    if (systemLoad) t.insert("SystemLoad", *systemLoad);
    if (powerIn) t.insert("SystemPowerIn", *powerIn);
    return t;
}

// The name has whitespace at both ends and a newline inside; onAdapter expects only the ends
// trimmed.
QVariantMap adapter() { return {{"Watts", qlonglong(96)}, {"Name", QString(" \t96W USB-C\nAdapter \t")}}; }

MacPowerReading power(std::optional<double> load, std::optional<double> battery)
{
    MacPowerReading r;
    r.systemLoad = load;
    r.battery = battery;
    return r;
}

struct ServiceCase {
    const char* name;
    std::optional<QVariantMap> service;
    std::optional<MacPowerReading> expected;
};

class PowerFromService : public testing::TestWithParam<ServiceCase> {};

TEST_P(PowerFromService, FollowsTheServiceProperties)
{
    // Both sides are optionals, so a case expecting nullopt fails if any reading comes back.
    EXPECT_EQ(MacPowerReading::fromService(GetParam().service), GetParam().expected);
}

MacPowerReading onAdapter()
{
    // SystemLoad 42000 mW gives 42.0; with no Voltage in the map there is no battery figure.
    MacPowerReading r = power(42.0, std::nullopt);
    // SystemPowerIn 60050 mW is 60.05 W, rounded half away from zero to 60.1.
    r.adapterInput = 60.1;
    r.adapterWatts = 96;
    r.adapterName = QString("96W USB-C\nAdapter");
    return r;
}

// Worked: SystemLoad 12345 gives 12.3 W and 12350 gives 12.4. Battery power is voltage times
// current, so 12000 × -1500 gives -18.0 W, and a discharge stands in for a missing or zero load,
// while charging (12500 × 400 = 5.0) leaves the load absent. A load of 1000000 drops only the
// load, but a negative load, a voltage of 100000, a current of -50000 or a number given as text
// drops the whole reading. ExternalConnected false discards the adapter fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, PowerFromService,
    testing::Values(
        ServiceCase{"NoService", std::nullopt, std::nullopt},
        ServiceCase{"LoadRoundsDown", QVariantMap{{"PowerTelemetryData", telemetry(12'345)}}, power(12.3, std::nullopt)},
        ServiceCase{"LoadHalfRoundsAway", QVariantMap{{"PowerTelemetryData", telemetry(12'350)}}, power(12.4, std::nullopt)},
        ServiceCase{"LoadAsFractionalNumber", QVariantMap{{"PowerTelemetryData", QVariantMap{{"SystemLoad", 12'350.9}}}},
                    power(12.4, std::nullopt)},
        ServiceCase{"LoadTooLarge",
                    QVariantMap{{"PowerTelemetryData", telemetry(1'000'000)}, {"Voltage", 12'000}, {"InstantAmperage", 100}},
                    power(std::nullopt, 1.2)},
        ServiceCase{"NegativeLoad", QVariantMap{{"PowerTelemetryData", telemetry(-5)}}, std::nullopt},
        ServiceCase{"DischargeStandsInForLoad", QVariantMap{{"Voltage", 12'000}, {"InstantAmperage", -1'500}},
                    power(18.0, -18.0)},
        ServiceCase{"ChargingLeavesLoadAbsent", QVariantMap{{"Voltage", 12'500}, {"InstantAmperage", 400}},
                    power(std::nullopt, 5.0)},
        ServiceCase{"NoLoadNoVoltage", QVariantMap{{"InstantAmperage", -1'500}}, std::nullopt},
        ServiceCase{"ZeroLoadWhileDischarging",
                    QVariantMap{{"PowerTelemetryData", telemetry(0)}, {"Voltage", 12'000}, {"InstantAmperage", -625}},
                    power(7.5, -7.5)},
        ServiceCase{"ZeroLoadWithoutBattery", QVariantMap{{"PowerTelemetryData", telemetry(0)}}, power(0.0, std::nullopt)},
        ServiceCase{"AmperageWhenInstantMissing", QVariantMap{{"Voltage", 12'000}, {"Amperage", -1'000}},
                    power(12.0, -12.0)},
        ServiceCase{"BatteryDataFallback",
                    QVariantMap{{"BatteryData", QVariantMap{{"Voltage", 12'000}, {"InstantAmperage", -2'000}}}},
                    power(24.0, -24.0)},
        ServiceCase{"ImplausibleVoltage", QVariantMap{{"Voltage", 100'000}, {"InstantAmperage", -1'000}}, std::nullopt},
        ServiceCase{"ImplausibleCurrent", QVariantMap{{"Voltage", 12'000}, {"InstantAmperage", -50'000}}, std::nullopt},
        ServiceCase{"TextIsNoNumber", QVariantMap{{"Voltage", QString("12000")}, {"InstantAmperage", -1'000}}, std::nullopt},
        ServiceCase{"ReportedBatteryPower", QVariantMap{{"BatteryPower", -12'345}}, power(12.3, -12.3)},
        ServiceCase{"StaleAdapterWhileOnBattery",
                    QVariantMap{{"ExternalConnected", false},
                                {"PowerTelemetryData", telemetry(42'000, 60'050)},
                                {"AdapterDetails", adapter()}},
                    power(42.0, std::nullopt)},
        ServiceCase{"OnAdapter",
                    QVariantMap{{"ExternalConnected", true},
                                {"PowerTelemetryData", telemetry(42'000, 60'050)},
                                {"AdapterDetails", adapter()}},
                    onAdapter()}),
    [](const testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

// int64Value takes integers and doubles, truncating 7.9 to 7, and refuses bools, text, invalid
// variants and values beyond int64 such as 1e300 or 2^63; integerValue takes a double only when it
// has no fraction.
TEST(PowerValues, Int64ValueTakesNumbersOnly)
{
    EXPECT_EQ(int64Value(QVariant(qlonglong(-7))), -7);
    EXPECT_EQ(int64Value(QVariant(7.9)), 7);
    EXPECT_EQ(int64Value(QVariant(true)), std::nullopt);
    EXPECT_EQ(int64Value(QVariant(QString("7"))), std::nullopt);
    EXPECT_EQ(int64Value(QVariant()), std::nullopt);
    EXPECT_EQ(int64Value(QVariant(1e300)), std::nullopt);
    EXPECT_EQ(int64Value(QVariant(qulonglong(1) << 63)), std::nullopt);
    EXPECT_EQ(integerValue(QVariant(7.5)), std::nullopt);
    EXPECT_EQ(integerValue(QVariant(8.0)), 8);
    EXPECT_EQ(dictionaryValue("a", QVariantMap{{"a", 1}}), QVariant(1));
    EXPECT_EQ(dictionaryValue("b", QVariantMap{{"a", 1}}), std::nullopt);
}

}  // namespace

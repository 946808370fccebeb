/*
 * Checks the two MacBatteryReading functions that work on dictionaries already read from the
 * system. fromSources picks one battery from a power-source list and derives its level, charging
 * state and minutes remaining. readSmartBattery adds cycle count and health to an existing
 * reading. Both use parameterised cases, each named for the rule it checks.
 */
#include "readings/PowerReading.h"

#include <gtest/gtest.h>

namespace {

// Builds an internal battery source. The charging flag switches both Is Charging and the source
// state. The time fields are fixed at 35 to full and -1 to empty, so a case can tell which of them
// was used.
QVariantMap internal(qlonglong current, qlonglong max, bool charging = false)
{
    return {{"Type", QString("InternalBattery")}, {"Current Capacity", current}, {"Max Capacity", max},
            {"Is Charging", charging}, {"Power Source State", QString(charging ? "AC Power" : "Battery Power")},
            {"Time to Full Charge", qlonglong(35)}, {"Time to Empty", qlonglong(-1)}};
}

// Takes the map by value, so a case can override one key without changing the base.
QVariantMap with(QVariantMap m, const QString& key, const QVariant& value)
{
    m.insert(key, value);
    return m;
}

// Plugged-in is set equal to charging, matching the source state that internal() writes.
MacBatteryReading reading(double level, std::optional<int64_t> minutes, bool charging = false)
{
    MacBatteryReading r;
    r.level = level;
    r.isCharging = charging;
    r.isPluggedIn = charging;
    r.minutesRemaining = minutes;
    return r;
}

struct SourcesCase {
    const char* name;
    std::optional<QVariantList> sources;
    std::optional<MacBatteryReading> expected;
};

class BatteryFromSources : public testing::TestWithParam<SourcesCase> {};

TEST_P(BatteryFromSources, TakesTheFirstInternalBattery)
{
    // The second argument to fromSources is nullopt in every case, so only the source list decides
    // the result.
    EXPECT_EQ(MacBatteryReading::fromSources(GetParam().sources, std::nullopt), GetParam().expected);
}

// Level is the current capacity over the maximum: 80/100 gives 0.8, 1/4 gives 0.25, and 105/100
// gives 1.05 with no clamp. Sources that are not internal batteries are passed over, and so are
// non-dictionary entries and entries with a zero maximum or a missing capacity. A Time to Empty of
// 0 or -1 gives no minutes, while 1 gives 1. Charging reads Time to Full instead, here 35.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatteryFromSources,
    testing::Values(
        SourcesCase{"NoList", std::nullopt, std::nullopt},
        SourcesCase{"EmptyList", QVariantList{}, std::nullopt},
        SourcesCase{"UpsFirst",
                    QVariantList{QVariantMap{{"Type", QString("UPS")}, {"Current Capacity", 10}, {"Max Capacity", 100}},
                                 with(internal(80, 100), "Time to Empty", 95)},
                    reading(0.8, 95)},
        SourcesCase{"NotADictionaryIsSkipped", QVariantList{QString("x"), internal(1, 4)}, reading(0.25, std::nullopt)},
        SourcesCase{"ZeroMaxIsSkipped", QVariantList{internal(5, 0), internal(30, 100)}, reading(0.3, std::nullopt)},
        SourcesCase{"MissingCapacityIsSkipped",
                    QVariantList{with(internal(5, 10), "Current Capacity", QVariant()), internal(30, 100)},
                    reading(0.3, std::nullopt)},
        SourcesCase{"LevelNotClamped", QVariantList{internal(105, 100)}, reading(1.05, std::nullopt)},
        SourcesCase{"EmptyInZeroMinutes", QVariantList{with(internal(50, 100), "Time to Empty", 0)}, reading(0.5, std::nullopt)},
        SourcesCase{"EmptyInOneMinute", QVariantList{with(internal(50, 100), "Time to Empty", 1)}, reading(0.5, 1)},
        SourcesCase{"ChargingUsesTimeToFull", QVariantList{internal(50, 100, true)}, reading(0.5, 35, true)}),
    [](const testing::TestParamInfo<SourcesCase>& info) { return std::string(info.param.name); });

struct SmartCase {
    const char* name;
    std::optional<QVariantMap> service;
    std::optional<int64_t> cycleCount;
    std::optional<double> health;
};

class SmartBattery : public testing::TestWithParam<SmartCase> {};

// Only cycleCount and health may change; every other field must stay as reading() built it.
TEST_P(SmartBattery, FillsCyclesAndHealth)
{
    MacBatteryReading r = reading(0.5, 20);
    MacBatteryReading::readSmartBattery(r, GetParam().service);
    MacBatteryReading expected = reading(0.5, 20);
    expected.cycleCount = GetParam().cycleCount;
    expected.health = GetParam().health;
    EXPECT_EQ(r, expected);
}

// Health is the raw maximum over the design capacity: 4800/5000 gives 0.96, and 5200/5000 is held
// at 1.0. NominalChargeCapacity stands in when no raw maximum exists (4500/5000 gives 0.9). A zero
// design capacity, or no maximum at all, gives no health. The values nested in BatteryData give
// 3000/4000, which is 0.75.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmartBattery,
    testing::Values(
        SmartCase{"NoService", std::nullopt, std::nullopt, std::nullopt},
        SmartCase{"Worn", QVariantMap{{"CycleCount", 300}, {"DesignCapacity", 5'000}, {"AppleRawMaxCapacity", 4'800}}, 300, 0.96},
        SmartCase{"HeldAtOne", QVariantMap{{"DesignCapacity", 5'000}, {"AppleRawMaxCapacity", 5'200}}, std::nullopt, 1.0},
        SmartCase{"ZeroDesign", QVariantMap{{"CycleCount", 12}, {"DesignCapacity", 0}, {"AppleRawMaxCapacity", 4'800}}, 12,
                  std::nullopt},
        SmartCase{"NominalWhenNoRawMax", QVariantMap{{"DesignCapacity", 5'000}, {"NominalChargeCapacity", 4'500}},
                  std::nullopt, 0.9},
        SmartCase{"NoMaximum", QVariantMap{{"DesignCapacity", 5'000}}, std::nullopt, std::nullopt},
        SmartCase{"BatteryDataFallback",
                  QVariantMap{{"CycleCount", QString("7")},
                              {"BatteryData", QVariantMap{{"CycleCount", 7}, {"DesignCapacity", 4'000},
                                                          {"AppleRawMaxCapacity", 3'000}}}},
                  7, 0.75}),
    [](const testing::TestParamInfo<SmartCase>& info) { return std::string(info.param.name); });

}  // namespace

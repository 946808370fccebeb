#include "health/HealthReport.h"
#include "monitor/HealthReadings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The monitor's readings with a few defaults; each case changes what it is about.
struct Readings {
    MacDeviceInfo device;
    History cpuHistory{60};
    std::optional<MemoryReading> memory;
    MacPressureReading pressure;
    std::optional<StorageReading> storage;
    int thermal = 0;
    std::optional<MacBatteryReading> battery;
    std::optional<SensorReading> sensors;
    std::optional<DiskHealth> diskHealth;

    Readings()
    {
        device.modelIdentifier = QStringLiteral("Mac14,2");
        device.productName = QStringLiteral("MacBook Air");
        device.chip = QStringLiteral("Apple M2");
        device.systemVersion = QStringLiteral("macOS 14.5");
    }
    HealthInput input() const
    {
        return makeHealthInput(
            HealthReadings{device, cpuHistory, memory, pressure, storage, thermal, battery, sensors, diskHealth});
    }
};

MacBatteryReading batteryWithHealth(std::optional<double> health)
{
    MacBatteryReading b;
    b.level = 0.6;
    b.isCharging = true;
    b.cycleCount = 321;
    b.health = health;
    return b;
}

}  // namespace

TEST(HealthInput, DeviceName)
{
    Readings r;
    EXPECT_EQ(r.input().deviceName, QString::fromUtf8("MacBook Air · Apple M2"));
    EXPECT_EQ(r.input().deviceName.at(12).unicode(), 0x00B7);
    r.device.productName.reset();
    EXPECT_EQ(r.input().deviceName, QString::fromUtf8("Mac14,2 · Apple M2"));
    EXPECT_EQ(r.input().systemVersion, QStringLiteral("macOS 14.5"));
}

TEST(HealthInput, CpuAverageIsTheMeanOfTheSeries)
{
    Readings r;
    EXPECT_FALSE(r.input().cpuAverage);
    for (double v : {0.2, 0.4, 0.9}) r.cpuHistory.append(v, Date{});
    EXPECT_DOUBLE_EQ(*r.input().cpuAverage, 0.5);
}

TEST(HealthInput, Memory)
{
    Readings r;
    EXPECT_FALSE(r.input().memoryUsed);
    r.memory = MemoryReading{};
    r.memory->total = 0;
    EXPECT_EQ(r.input().memoryUsed, 0.0);
    r.memory->total = 8;
    r.memory->used = 2;
    EXPECT_EQ(r.input().memoryUsed, 0.25);
}

TEST(HealthInput, PressureLevel)
{
    const std::pair<std::optional<int64_t>, std::optional<int64_t>> rows[] = {
        {9, 2}, {10, 1}, {24, 1}, {25, 0}, {100, 0}, {0, 2}, {std::nullopt, std::nullopt}};
    for (const auto& [free, level] : rows) {
        Readings r;
        r.pressure.memoryFreePercent = free;
        EXPECT_EQ(r.input().memoryPressureLevel, level) << free.value_or(-1);
    }
}

TEST(HealthInput, ThermalLevel)
{
    const std::pair<int, int64_t> rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& [state, level] : rows) {
        Readings r;
        r.thermal = state;
        EXPECT_EQ(r.input().thermalLevel, level) << state;
    }
}

TEST(HealthInput, BatteryHealthRoundsHalvesAwayFromZero)
{
    const std::pair<std::optional<double>, std::optional<int64_t>> rows[] = {
        {0.874, 87}, {0.875, 88}, {0.0, 0}, {1.0, 100}, {std::nullopt, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt}, {std::numeric_limits<double>::infinity(), std::nullopt}};
    for (const auto& [health, percent] : rows) {
        Readings r;
        r.battery = batteryWithHealth(health);
        EXPECT_EQ(r.input().batteryHealthPercent, percent) << health.value_or(-1);
    }
}

TEST(HealthInput, Battery)
{
    Readings r;
    HealthInput none = r.input();
    EXPECT_FALSE(none.batteryHealthPercent || none.batteryCycleCount || none.batteryLevel);
    EXPECT_FALSE(none.isCharging);
    EXPECT_EQ(none.batteryMissingHint, QString::fromUtf8("这台 Mac 没有电池。"));

    r.battery = batteryWithHealth(std::nullopt);
    HealthInput noHealth = r.input();
    EXPECT_FALSE(noHealth.batteryHealthPercent);
    EXPECT_EQ(noHealth.batteryCycleCount, 321);
    EXPECT_EQ(noHealth.batteryLevel, 0.6);
    EXPECT_TRUE(noHealth.isCharging);
    EXPECT_EQ(noHealth.batteryMissingHint, QString::fromUtf8("读不到电池健康度。"));
}

TEST(HealthInput, CpuTemperatureIsTheGroupMaximum)
{
    Readings r;
    EXPECT_FALSE(r.input().cpuTemperature);
    r.sensors = SensorReading{};
    EXPECT_FALSE(r.input().cpuTemperature);
    r.sensors->cpu = TemperatureGroup{55, 71.5};
    EXPECT_EQ(r.input().cpuTemperature, 71.5);
}

TEST(HealthInput, Disk)
{
    struct Row {
        int64_t used, spare, threshold, mediaErrors;
        bool critical;
        int64_t life;
        bool problem;
    };
    const Row rows[] = {
        {3, 100, 10, 0, false, 97, false},
        {130, 100, 10, 0, false, 0, false},
        {5, 10, 10, 0, false, 95, true},
        {5, 100, 10, 1, false, 95, true},
        {5, 100, 10, 0, true, 95, true},
    };
    for (const Row& row : rows) {
        Readings r;
        DiskHealth d;
        d.percentageUsed = row.used;
        d.availableSpare = row.spare;
        d.availableSpareThreshold = row.threshold;
        d.mediaErrors = uint64_t(row.mediaErrors);
        d.hasCriticalWarning = row.critical;
        r.diskHealth = d;
        EXPECT_EQ(r.input().diskLifeRemaining, row.life);
        EXPECT_EQ(r.input().diskHasProblem, row.problem);
    }
    Readings none;
    EXPECT_FALSE(none.input().diskLifeRemaining);
    EXPECT_FALSE(none.input().diskHasProblem);
}

TEST(HealthInput, StorageIsPassedOnUnchanged)
{
    Readings r;
    EXPECT_FALSE(r.input().storage);
    r.storage = StorageReading{500, 120, 7};
    EXPECT_EQ(r.input().storage, r.storage);
}

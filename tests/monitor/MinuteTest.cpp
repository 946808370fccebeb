#include "monitor/HistoryStore.h"
#include "TestEnvironment.h"
#include "testing/FakeClock.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

QString freshFolder()
{
    return testenv::testPath();
}

MinuteSample sample(double cpu = 0.5)
{
    MinuteSample s;
    s.cpu = cpu;
    s.memory = 0.25;
    return s;
}

struct Minute : ::testing::Test {
    platform::FakeClock clock;
    const Date start = clock.now();
    HistoryStore store{freshFolder(), clock, 4242};

    // Ticks at the given offsets from the store's creation.
    void tickAt(double offset, const MinuteSample& s = sample())
    {
        clock.setNow(start + offset);
        store.recordTick(s);
    }
};

TEST_F(Minute, FiftyNineSecondsMakeNoRecord)
{
    for (int t = 0; t < 60; ++t) tickAt(t);
    EXPECT_TRUE(store.records().empty());
    EXPECT_EQ(store.accumulator().count, 60);
}

TEST_F(Minute, SixtyTicksCloseAtTheMinuteWithTheMeans)
{
    for (int t = 0; t < 60; ++t) {
        MinuteSample s = sample(t < 30 ? 0.2 : 0.4);
        if (t % 2 == 0) s.down = 100, s.up = 10, s.diskRead = 1000, s.diskWrite = 4;  // odd ticks had no reading
        if (t < 15) s.temperature = 50 + t, s.peakTemperature = 60 + t;
        if (t == 3) s.gpu = 0.9;
        if (t >= 50) s.power = 10;
        s.pressureLevel = t == 7 ? 2 : 0;
        s.thermalState = t == 8 ? 3 : t == 9 ? 9 : 0;
        s.battery = t == 20 ? std::optional<double>(0.5) : std::nullopt;
        s.storageFreeFraction = t < 40 ? std::optional<double>(0.3 + t / 1000.0) : std::nullopt;
        s.topApp = t < 40 ? "Compiler" : "Browser";
        s.topAppCPU = 1;
        tickAt(t, s);
    }
    tickAt(60);
    ASSERT_EQ(store.records().size(), 1u);
    const HistoryRecord& r = store.records()[0];
    EXPECT_EQ(r.time, start);
    EXPECT_DOUBLE_EQ(r.cpu, 0.3);
    EXPECT_DOUBLE_EQ(r.memory, 0.25);
    EXPECT_DOUBLE_EQ(r.down, 50);  // missing readings count as 0
    EXPECT_DOUBLE_EQ(r.up, 5);
    EXPECT_DOUBLE_EQ(r.diskRead, 500);
    EXPECT_DOUBLE_EQ(r.diskWrite, 2);
    EXPECT_DOUBLE_EQ(*r.temperature, 57);  // only over the ticks that had one
    EXPECT_EQ(r.peakTemperature, 74);
    EXPECT_EQ(r.gpu, 0.9);
    EXPECT_EQ(r.power, 10);
    EXPECT_EQ(r.pressureLevel, 2);
    EXPECT_EQ(r.thermalLevel, 3);
    EXPECT_EQ(r.battery, 0.5);
    EXPECT_DOUBLE_EQ(*r.storageFreeFraction, 0.339);
    EXPECT_EQ(r.topApp, QString("Compiler"));
    // The closing tick opens the next minute.
    EXPECT_EQ(store.minuteStart(), start + 60);
    EXPECT_EQ(store.accumulator().count, 1);
}

TEST_F(Minute, WithoutOptionalReadingsTheRecordHasOnlyTheMeansAndAThermalLevel)
{
    for (int t = 0; t <= 60; ++t) tickAt(t);
    ASSERT_EQ(store.records().size(), 1u);
    const HistoryRecord& r = store.records()[0];
    EXPECT_FALSE(r.temperature || r.gpu || r.power || r.pressureLevel || r.battery || r.storageFreeFraction ||
                 r.peakTemperature || r.topApp);
    EXPECT_EQ(r.thermalLevel, 0);
}

TEST_F(Minute, TicksWithoutCpuOrMemoryAddNothing)
{
    MinuteSample noMemory = sample();
    noMemory.memory.reset();
    MinuteSample noCpu = sample();
    noCpu.cpu.reset();
    for (int t = 0; t <= 120; ++t) tickAt(t, t % 2 ? noMemory : noCpu);
    EXPECT_TRUE(store.records().empty());
}

TEST_F(Minute, ASleepClosesTheMinuteAtItsOldStart)
{
    for (int t = 0; t <= 30; ++t) tickAt(t, sample(0.5));
    tickAt(630, sample(0.9));  // ten minutes later
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_EQ(store.records()[0].time, start);
    EXPECT_EQ(store.records()[0].cpu, 0.5);
    EXPECT_EQ(store.minuteStart(), start + 630);
    EXPECT_EQ(store.accumulator().count, 1);

    tickAt(630 + 120);  // a gap of exactly 120 s does not count as a pause, but the minute is over
    ASSERT_EQ(store.records().size(), 2u);
    EXPECT_EQ(store.records()[1].time, start + 630);
    EXPECT_EQ(store.records()[1].cpu, 0.9);
}

TEST_F(Minute, AClockThatGoesBackDropsTheMinute)
{
    for (int t = 0; t <= 30; ++t) tickAt(t, sample(0.9));
    tickAt(20, sample(0.1));
    EXPECT_EQ(store.minuteStart(), start + 20);
    for (int t = 21; t <= 80; ++t) tickAt(t, sample(0.1));
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_EQ(store.records()[0].time, start + 20);
    EXPECT_NEAR(store.records()[0].cpu, 0.1, 1e-12);  // nothing of the dropped minute
}

TEST(MinuteTopApp, LargestSumWinsAndAnEmptyMapHasNone)
{
    EXPECT_FALSE(HistoryStore::topApp({}));
    EXPECT_EQ(HistoryStore::topApp({{"A", 1}, {"B", 3}, {"C", 2}}), QString("B"));
    auto tie = HistoryStore::topApp({{"A", 2}, {"B", 2}});
    EXPECT_TRUE(tie == QString("A") || tie == QString("B"));
}

ProcessUsage group(const QString& name, double cpu, std::vector<int32_t> pids)
{
    ProcessUsage p;
    p.name = name;
    p.cpu = cpu;
    for (int32_t pid : pids) p.children.push_back(ChildProcess{pid, name, cpu, 0, 1});
    return p;
}

TEST(MinuteGather, TakesTheStoredReadingsAndSkipsThisProgram)
{
    HistoryReadings r;
    EXPECT_EQ(gatherMinuteSample(r, 4242), MinuteSample{});

    r.cpu = CPUReading{0.4, 0.3, 0.1, {}};
    r.memory = MemoryReading{0, 5, 0, 0, 0, 0, 0};
    r.pressure.memoryFreePercent = 12;
    r.gpu = GPUReading{0.2, std::nullopt, std::nullopt, std::nullopt};
    r.network = NetworkReading{100, 10, 5, 1, 0, 0};
    r.diskIO = DiskIOReading{7, 8, 0, 0};
    r.power = MacPowerReading{};
    r.battery = MacBatteryReading{0.6, false, false, std::nullopt, std::nullopt, std::nullopt};
    r.storage = StorageReading{0, 0, std::nullopt};
    r.thermalState = 2;
    r.sensors = SensorReading{TemperatureGroup{50, 70}, std::nullopt, std::nullopt, std::nullopt, {}};
    r.topByCPU = {group("Kestrova", 0.9, {1, 4242}), group("Idle", 0, {9})};

    MinuteSample s = gatherMinuteSample(r, 4242);
    EXPECT_EQ(s.cpu, 0.4);
    EXPECT_EQ(s.memory, 0.0);  // a total of 0 gives 0
    EXPECT_EQ(s.pressureLevel, 1);
    EXPECT_EQ(s.gpu, 0.2);
    EXPECT_EQ(s.down, 105);
    EXPECT_EQ(s.up, 11);
    EXPECT_EQ(s.diskRead, 7);
    EXPECT_EQ(s.diskWrite, 8);
    EXPECT_FALSE(s.power);  // a power reading without a system load
    EXPECT_EQ(s.battery, 0.6);
    EXPECT_EQ(s.storageFreeFraction, 1.0);
    EXPECT_EQ(s.thermalState, 2);
    EXPECT_EQ(s.temperature, 50);
    EXPECT_EQ(s.peakTemperature, 70);
    EXPECT_EQ(s.topApp, QString("Idle"));  // whatever its CPU value
    EXPECT_EQ(s.topAppCPU, 0);
}

}  // namespace

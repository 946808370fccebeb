#include "MonitorTestSupport.h"

#include <gtest/gtest.h>

using namespace monitortest;
using F = MacMonitor::Field;

namespace {

// The background and cadence-bound reads that ran during one tick, by reader name.
std::set<std::string> readsOfTick(FakeSystem& sys, MacMonitor& m)
{
    const auto before = sys.calls;
    m.tick();
    sys.settle();
    std::set<std::string> ran;
    for (const char* name : {"ownCPU", "sensors", "processes", "power", "battery", "storage", "accessories", "diskHealth"})
        if (sys.calls[name] != (before.count(name) ? before.at(name) : 0)) ran.insert(name);
    return ran;
}

}  // namespace

TEST(Tick, CadenceOverTenMinutes)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    std::map<long long, std::set<std::string>> seen;
    for (long long t = 0; t <= 601; ++t) {
        seen[t] = readsOfTick(sys, m);
        std::set<std::string> expected;
        if (t % 3 == 0) expected.insert({"ownCPU", "sensors"});
        if (t % 3 == 1) expected.insert("processes");
        if (t % 2 == 0) expected.insert("power");
        if (t % 10 == 0) expected.insert({"battery", "storage"});
        if (t % 120 == 5) expected.insert("accessories");
        if (t % 600 == 0) expected.insert("diskHealth");
        ASSERT_EQ(seen[t], expected) << "tick " << t;
    }
    // The launch and the first turns of each kind, spelled out.
    using S = std::set<std::string>;
    EXPECT_EQ(seen[0], (S{"ownCPU", "sensors", "power", "battery", "storage", "diskHealth"}));
    EXPECT_EQ(seen[1], (S{"processes"}));
    EXPECT_EQ(seen[5], (S{"accessories"}));
    EXPECT_EQ(seen[125], (S{"accessories"}));
    EXPECT_EQ(seen[600], (S{"ownCPU", "sensors", "power", "battery", "storage", "diskHealth"}));
    EXPECT_EQ(m.tickCount(), 602);
    // Every tick reads the cheap counters and hands over to the alerts and the history.
    for (const char* name : {"cpu", "memory", "network", "gpu", "diskIO"}) EXPECT_EQ(sys.calls[name], 602) << name;
    for (const char* name : {"pressure", "thermal", "lowPower"})
        EXPECT_EQ(sys.calls[name], 603) << name;  // and once at creation
    EXPECT_EQ(sys.historyFeeds, 602);
    EXPECT_EQ(sys.calls["makeSensors"], 1);
}

TEST(Tick, FirstTickHasNoCpuOrNetworkRate)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    m.tick();
    EXPECT_FALSE(m.cpu());
    EXPECT_FALSE(m.network());
    EXPECT_TRUE(m.cpuHistory().samples.empty());
    EXPECT_TRUE(m.downHistory().samples.empty());
    EXPECT_TRUE(m.upHistory().samples.empty());
    ASSERT_EQ(sys.alertCPU.size(), 1u);
    EXPECT_FALSE(sys.alertCPU[0]);

    m.tick();
    ASSERT_TRUE(m.cpu());
    ASSERT_EQ(m.cpuHistory().samples.size(), 1u);
    EXPECT_DOUBLE_EQ(m.cpuHistory().samples[0].value, 0.25);
    EXPECT_DOUBLE_EQ(m.downHistory().samples[0].value, 105);
    EXPECT_DOUBLE_EQ(m.upHistory().samples[0].value, 11);
    EXPECT_EQ(sys.alertCPU[1], 0.25);
}

TEST(Tick, SeriesSamplesCarryTheCurrentTime)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    m.tick();
    sys.clock.advance(1);
    m.tick();
    EXPECT_EQ(m.cpuHistory().samples[0].date, sys.clock.now());
    EXPECT_EQ(m.memoryHistory().samples[1].date, sys.clock.now());
    EXPECT_DOUBLE_EQ(m.memoryHistory().samples[1].value, 0.4);
}

TEST(Tick, HeldSensorReadSkipsLaterTurns)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    // Nothing on the worker runs until the test lets it.
    for (int t = 0; t <= 6; ++t) {
        m.tick();
        sys.utility->runAll();
    }
    EXPECT_TRUE(m.readingSensors());
    EXPECT_TRUE(m.readingProcesses());
    // Ticks 0 (sensors, SSD health) and 1 (processes) asked; 3, 4 and 6 found their kind running.
    EXPECT_EQ(sys.worker->posted(), 3u);
    EXPECT_EQ(sys.worker->pending(), 3u);

    sys.settle();
    EXPECT_EQ(sys.calls["sensors"], 1);
    EXPECT_FALSE(m.readingSensors());
    EXPECT_FALSE(m.readingProcesses());
    EXPECT_TRUE(m.sensors());

    m.tick();  // t = 7: processes again
    m.tick();  // t = 8
    m.tick();  // t = 9: sensors again
    EXPECT_EQ(sys.worker->posted(), 5u);
}

TEST(Tick, FlagIsClearedBeforeTheResultIsStored)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    bool flagWhenStored = true;
    QObject context;
    QObject::connect(&m, &MacMonitor::changed, &context, [&](quint64 f) {
        if (f & F::sensors) flagWhenStored = m.readingSensors();
    });
    m.tick();
    sys.settle();
    EXPECT_FALSE(flagWhenStored);
}

TEST(Tick, LateResultAfterTheMonitorIsGoneIsDropped)
{
    FakeSystem sys;
    auto m = std::make_unique<MacMonitor>(sys.environment());
    m->tick();  // sensors and SSD health go to the worker
    m->tick();  // processes
    sys.worker->runNext();  // one result is already on its way back
    m.reset();
    sys.worker->runAll();  // the others finish after the monitor is gone
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sys.calls["sensors"], 1);
    EXPECT_EQ(sys.calls["processes"], 1);
    EXPECT_EQ(sys.calls["diskHealth"], 1);
}

TEST(Tick, KeepLastOrBecomeAbsent)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    for (int t = 0; t < 10; ++t) {
        m.tick();
        sys.settle();
    }
    const auto cpuBefore = m.cpu();
    const auto topBefore = m.topByCPU();
    const auto processTime = m.processSampleTime();
    ASSERT_TRUE(cpuBefore && m.memory() && m.network() && m.gpu() && m.diskIO() && m.power() && m.battery()
                && m.storage() && m.sensors() && m.diskHealth() && !topBefore.empty());
    const size_t cpuSamples = m.cpuHistory().samples.size();
    const size_t memorySamples = m.memoryHistory().samples.size();
    const size_t downSamples = m.downHistory().samples.size();

    sys.cpu.reset();
    sys.memory.reset();
    sys.network.reset();
    sys.gpu.reset();
    sys.diskIO.reset();
    sys.power.reset();
    sys.battery.reset();
    sys.storage.reset();
    sys.sensors.reset();
    sys.processes.reset();
    sys.diskHealth.reset();
    sys.clock.advance(100);
    for (int t = 10; t <= 600; ++t) {
        m.tick();
        sys.settle();
    }

    struct Row {
        const char* reading;
        bool kept;
        bool present;
    };
    const Row rows[] = {
        {"cpu", true, m.cpu() == cpuBefore},
        {"memory", true, m.memory().has_value()},
        {"network", true, m.network().has_value()},
        {"process lists", true, m.topByCPU() == topBefore && m.processSampleTime() == processTime},
        {"gpu", false, m.gpu().has_value()},
        {"diskIO", false, m.diskIO().has_value()},
        {"power", false, m.power().has_value()},
        {"battery", false, m.battery().has_value()},
        {"storage", false, m.storage().has_value()},
        {"sensors", false, m.sensors().has_value() || m.sensorSampleTime().has_value()},
        {"diskHealth", false, m.diskHealth().has_value()},
    };
    for (const Row& row : rows) EXPECT_EQ(row.present, row.kept) << row.reading;
    // The kept readings got no new samples.
    EXPECT_EQ(m.cpuHistory().samples.size(), cpuSamples);
    EXPECT_EQ(m.memoryHistory().samples.size(), memorySamples);
    EXPECT_EQ(m.downHistory().samples.size(), downSamples);
}

TEST(Tick, EqualReadingsAreSilentWhileTheSeriesGrow)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    for (int t = 0; t < 10; ++t) {
        m.tick();
        sys.settle();
    }
    FieldRecorder rec(m);
    const size_t gpuSamples = m.gpuHistory().samples.size();
    m.tick();  // t = 10: power, battery, storage and processes
    sys.settle();

    for (quint64 silent : {F::gpu, F::diskIO, F::pressure, F::power, F::battery, F::storage, F::thermalState,
                           F::isLowPowerMode, F::processReadableRatio})
        EXPECT_FALSE(rec.has(silent)) << silent;
    for (quint64 loud : {F::cpu, F::memory, F::network, F::topByCPU, F::topByMemory, F::cpuHistory, F::memoryHistory,
                         F::gpuHistory, F::downHistory, F::upHistory, F::diskReadHistory, F::diskWriteHistory,
                         F::powerHistory, F::tickCount})
        EXPECT_TRUE(rec.has(loud)) << loud;
    EXPECT_EQ(m.gpuHistory().samples.size(), gpuSamples + 1);

    rec.clear();
    m.tick();  // t = 11
    m.tick();  // t = 12: own CPU and sensors, equal to the last ones
    sys.settle();
    EXPECT_FALSE(rec.has(F::ownCPU));
    EXPECT_TRUE(rec.has(F::sensors));
    EXPECT_TRUE(rec.has(F::cpuTemperatureHistory));

    rec.clear();
    m.refreshDiskHealth();  // the same SMART reading again
    sys.settle();
    EXPECT_TRUE(rec.has(F::diskHealth));

    rec.clear();
    sys.gpu->utilization = 0.9;
    sys.thermal = 2;
    m.tick();
    EXPECT_TRUE(rec.has(F::gpu));
    EXPECT_TRUE(rec.has(F::thermalState));
    EXPECT_EQ(m.thermalState(), 2);
}

TEST(Tick, PowerWithoutSystemLoadAddsNoSample)
{
    FakeSystem sys;
    sys.power = MacPowerReading{std::nullopt, 20.0, {}, {}, {}};
    MacMonitor m(sys.environment());
    m.tick();
    sys.settle();
    ASSERT_TRUE(m.power());
    EXPECT_TRUE(m.powerHistory().samples.empty());
}

TEST(Tick, SensorsThatCannotBeOpenedStayAbsentAndAreNotRetried)
{
    FakeSystem sys;
    sys.sensorsOpen = false;
    MacMonitor m(sys.environment());
    for (int t = 0; t < 7; ++t) {
        m.tick();
        sys.settle();
    }
    EXPECT_FALSE(m.sensors());
    EXPECT_FALSE(m.sensorSampleTime());
    EXPECT_TRUE(m.cpuTemperatureHistory().samples.empty());
    EXPECT_EQ(sys.calls["makeSensors"], 1);
}

TEST(Tick, SensorResultStampsItsTimeAndFeedsTheTemperatureSeries)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    m.tick();
    sys.clock.advance(0.4);
    sys.settle();
    EXPECT_EQ(m.sensorSampleTime(), sys.clock.now());
    ASSERT_EQ(m.cpuTemperatureHistory().samples.size(), 1u);
    EXPECT_DOUBLE_EQ(m.cpuTemperatureHistory().samples[0].value, 50);

    sys.sensors = SensorReading{};  // a reading without a CPU group
    for (int t = 1; t <= 3; ++t) {
        m.tick();
        sys.settle();
    }
    EXPECT_TRUE(m.sensors());
    EXPECT_EQ(m.cpuTemperatureHistory().samples.size(), 1u);
}

TEST(Tick, FailedRankingKeepsListsAndTime)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    for (int t = 0; t < 2; ++t) {
        m.tick();
        sys.settle();
    }
    ASSERT_EQ(m.topByCPU().size(), 1u);
    EXPECT_DOUBLE_EQ(m.processReadableRatio(), 0.75);
    const auto time = m.processSampleTime();
    ASSERT_TRUE(time);

    sys.processes.reset();
    sys.clock.advance(3);
    FieldRecorder rec(m);
    for (int t = 2; t < 5; ++t) {
        m.tick();
        sys.settle();
    }
    EXPECT_EQ(m.topByCPU().size(), 1u);
    EXPECT_EQ(m.processSampleTime(), time);
    EXPECT_FALSE(rec.has(F::topByCPU));
    EXPECT_FALSE(m.readingProcesses());
}

TEST(Tick, UnchangedAccessoriesStillReachTheAlertCheck)
{
    FakeSystem sys;
    sys.accessories = {AccessoryBattery{QStringLiteral("Mouse"), AccessoryBattery::Kind::mouse, {{std::nullopt, 0.1}}}};
    MacMonitor m(sys.environment());
    FieldRecorder rec(m);
    m.refreshAccessories();
    EXPECT_TRUE(m.readingAccessories());
    sys.settle();
    EXPECT_FALSE(m.readingAccessories());
    EXPECT_EQ(m.accessories(), sys.accessories);
    EXPECT_EQ(rec.count(F::accessories), 1);

    m.refreshAccessories();
    sys.settle();
    EXPECT_EQ(rec.count(F::accessories), 1);
    ASSERT_EQ(sys.accessoryChecks.size(), 2u);
    EXPECT_EQ(sys.accessoryChecks[1], sys.accessories);
}

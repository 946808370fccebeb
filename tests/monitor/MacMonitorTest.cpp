#include "MonitorTestSupport.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>

using namespace monitortest;
using F = MacMonitor::Field;

TEST(MacMonitor, BeforeTheFirstTick)
{
    FakeSystem sys;
    sys.thermal = 1;
    sys.lowPower = true;
    MacMonitor m(sys.environment());

    EXPECT_FALSE(m.cpu() || m.memory() || m.gpu() || m.network() || m.battery() || m.power() || m.storage()
                 || m.diskIO() || m.sensors() || m.diskHealth() || m.ownCPU());
    for (const History* h : {&m.cpuHistory(), &m.memoryHistory(), &m.gpuHistory(), &m.downHistory(), &m.upHistory(),
                             &m.powerHistory(), &m.diskReadHistory(), &m.diskWriteHistory(), &m.cpuTemperatureHistory()}) {
        EXPECT_TRUE(h->samples.empty());
        EXPECT_EQ(h->capacity, 60);
        EXPECT_FALSE(h->maximumAge);
    }
    EXPECT_EQ(m.pressure(), sys.pressure);
    EXPECT_EQ(m.thermalState(), 1);
    EXPECT_TRUE(m.isLowPowerMode());
    EXPECT_EQ(m.gpuInfo().model, QStringLiteral("GPU"));
    EXPECT_EQ(m.diskInfo().model, QStringLiteral("SSD"));
    EXPECT_EQ(m.device().modelIdentifier, QStringLiteral("Model1,1"));
    EXPECT_EQ(m.components(), MacComponentInfo{});
    EXPECT_EQ(m.connection(), QString::fromUtf8("检测中"));
    EXPECT_EQ(m.dashboardTab(), DashboardTab::live);
    EXPECT_EQ(m.tickCount(), 0);
    EXPECT_EQ(m.processReadableRatio(), 0);
    EXPECT_FALSE(m.started());
    // Creation starts no work.
    EXPECT_EQ(sys.worker->posted() + sys.utility->posted(), 0u);
    EXPECT_EQ(sys.pathStarts, 0);
}

TEST(MacMonitor, StartTwiceStartsOneLoopOnePathMonitorAndOneComponentTask)
{
    FakeSystem sys;
    sys.components.firmware = QStringLiteral("1.0");
    MacMonitor m(sys.environment());
    FieldRecorder rec(m);
    m.start();
    m.start();
    EXPECT_TRUE(m.started());
    EXPECT_EQ(rec.count(F::started), 1);
    EXPECT_EQ(sys.pathStarts, 1);
    EXPECT_EQ(sys.utility->posted(), 1u);

    // The first tick runs as soon as the loop gets its turn.
    QDeadlineTimer limit(5000);
    while (m.tickCount() == 0 && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(m.tickCount(), 1);

    sys.settle();
    EXPECT_EQ(m.components().firmware, QStringLiteral("1.0"));
    EXPECT_EQ(rec.count(F::components), 1);
    EXPECT_EQ(sys.calls["components"], 1);
}

TEST(MacMonitor, PathUpdatesReachTheUiThroughTheInbox)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    m.start();
    ASSERT_TRUE(sys.pathHandler);
    sys.pathHandler(platform::NetworkPath{true, false, true, false, false, false});
    EXPECT_EQ(m.connection(), QString::fromUtf8("检测中"));  // not before the UI thread's turn
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m.connection(), QString::fromUtf8("Wi\u2011Fi"));
}

TEST(MacMonitor, PathTable)
{
    struct Row {
        platform::NetworkPath path;
        const char* text;
        bool metered;
    };
    using P = platform::NetworkPath;
    const Row rows[] = {
        {P{false, true, true, false, false, false}, "未连接", false},
        {P{true, true, true, false, false, false}, "有线网络", false},
        {P{true, false, true, true, false, false}, "Wi\u2011Fi", false},
        {P{true, false, false, true, true, false}, "蜂窝（共享网络）", true},
        {P{true, false, false, false, false, true}, "其他 / VPN", true},
        {P{true, false, true, false, true, true}, "Wi\u2011Fi", true},
        {P{false, false, false, false, true, false}, "未连接", true},
    };
    for (const Row& row : rows) {
        FakeSystem sys;
        MacMonitor m(sys.environment());
        m.handlePath(row.path);
        EXPECT_EQ(m.connection(), QString::fromUtf8(row.text)) << row.text;
        EXPECT_EQ(m.isMeteredNetwork(), row.metered) << row.text;
    }
    // The hyphen in "Wi‑Fi" is U+2011.
    EXPECT_EQ(QString::fromUtf8("Wi\u2011Fi").at(2).unicode(), 0x2011);
}

TEST(MacMonitor, SamePathTwiceNotifiesOnce)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    FieldRecorder rec(m);
    const platform::NetworkPath wired{true, true, false, false, false, false};
    m.handlePath(wired);
    m.handlePath(wired);
    EXPECT_EQ(rec.count(F::connection), 1);
    EXPECT_EQ(rec.count(F::isMeteredNetwork), 0);
}

TEST(MacMonitor, AlertClicks)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    FieldRecorder rec(m);
    const QUuid id = QUuid::createUuid();
    m.handleAlertOpen(id);
    m.handleAlertOpen(id);
    EXPECT_EQ(m.historyEventID(), id);
    EXPECT_EQ(m.dashboardTab(), DashboardTab::history);
    EXPECT_EQ(m.openDashboardRequest(), 2);
    EXPECT_EQ(rec.count(F::dashboardTab), 1);
    EXPECT_EQ(rec.count(F::historyEventID), 1);
    EXPECT_EQ(rec.count(F::openDashboardRequest), 2);

    // Without an event only the dashboard is asked for, on whatever page it shows.
    m.setDashboardTab(DashboardTab::speedTest);
    rec.clear();
    m.handleAlertOpen(std::nullopt);
    EXPECT_EQ(m.dashboardTab(), DashboardTab::speedTest);
    EXPECT_EQ(m.historyEventID(), id);
    EXPECT_EQ(rec.all, F::openDashboardRequest);
}

TEST(MacMonitor, NavigationWritesAreSilentWhenEqual)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    FieldRecorder rec(m);
    m.setShowingHealthCheck(false);
    m.setDashboardTab(DashboardTab::live);
    m.setHistoryEventID(std::nullopt);
    EXPECT_EQ(rec.all, 0u);
    m.setShowingHealthCheck(true);
    EXPECT_EQ(rec.all, F::showingHealthCheck);
}

TEST(MacMonitor, HealthReportTakesTheCurrentReadings)
{
    FakeSystem sys;
    MacMonitor m(sys.environment());
    for (int t = 0; t < 2; ++t) {
        m.tick();
        sys.settle();
    }
    const HealthReport report = m.makeHealthReport();
    EXPECT_EQ(report.date, sys.clock.now());
    EXPECT_EQ(report.deviceName, QString::fromUtf8("Model1,1 · Chip"));
    EXPECT_EQ(report.systemVersion, QStringLiteral("Debian 12"));
    const HealthInput in = m.makeHealthInput();
    EXPECT_EQ(in.cpuAverage, 0.25);
    EXPECT_EQ(in.memoryUsed, 0.4);
    EXPECT_EQ(in.cpuTemperature, 60);
    EXPECT_EQ(in.batteryHealthPercent, 90);
}

#include "monitor/MacMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// Which threads the readers ran on, shared with jobs that may outlive the monitor.
struct ThreadLog {
    std::mutex mutex;
    std::map<std::string, std::set<QThread*>> threads;
    void note(const std::string& reader)
    {
        std::lock_guard lock(mutex);
        threads[reader].insert(QThread::currentThread());
    }
    std::set<QThread*> of(const std::string& reader)
    {
        std::lock_guard lock(mutex);
        return threads[reader];
    }
};

}  // namespace

// The real worker and pool under a running event loop, with a sensor read that outlasts three ticks.
TEST(MonitorLoop, SlowReadRunsOnceOffTheUiThreadAndQuittingDoesNotWait)
{
    auto log = std::make_shared<ThreadLog>();
    auto sensorReads = std::make_shared<std::atomic<int>>(0);
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto sensorDone = std::make_shared<std::atomic<bool>>(false);

    MonitorEnvironment env;
    MonitorReaders& r = env.readers;
    r.cpu = [log] {
        log->note("cpu");
        return std::optional(CPUReading{0.5, 0.3, 0.2, {}});
    };
    r.memory = [log] {
        log->note("memory");
        return std::optional(MemoryReading{100, 50, 0, 50, 0, 0, 0});
    };
    r.direct.makeSensorReader = [=] {
        log->note("makeSensors");
        return std::function<std::optional<SensorReading>()>([=] {
            log->note("sensors");
            ++*sensorReads;
            QElapsedTimer held;
            held.start();
            while (!*release && held.elapsed() < 20000) QThread::msleep(10);
            *sensorDone = true;
            return std::optional(SensorReading{});
        });
    };
    r.direct.rankProcesses = [log] {
        log->note("processes");
        return std::optional(ProcessRanking{});
    };
    r.direct.diskHealth = [log] {
        log->note("diskHealth");
        return std::optional<DiskHealth>();
    };
    r.components = [log] {
        log->note("components");
        return MacComponentInfo{};
    };

    QThread* const ui = QThread::currentThread();
    bool everyWriteOnUi = true;
    auto monitor = std::make_unique<MacMonitor>(std::move(env));
    QEventLoop loop;
    QObject::connect(monitor.get(), &MacMonitor::changed, &loop, [&](quint64 fields) {
        everyWriteOnUi = everyWriteOnUi && QThread::currentThread() == ui;
        if ((fields & MacMonitor::Field::tickCount) && monitor->tickCount() == 4) loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a guard, not a measure
    monitor->start();
    loop.exec();

    ASSERT_EQ(monitor->tickCount(), 4);  // ticks 0 … 3: sensor turns at 0 and 3
    EXPECT_EQ(sensorReads->load(), 1);
    EXPECT_TRUE(monitor->readingSensors());
    EXPECT_TRUE(everyWriteOnUi);
    EXPECT_EQ(log->of("cpu"), std::set<QThread*>{ui});
    EXPECT_EQ(log->of("memory"), std::set<QThread*>{ui});
    for (const char* reader : {"makeSensors", "sensors", "components"}) {
        const auto threads = log->of(reader);
        EXPECT_EQ(threads.size(), 1u) << reader;
        EXPECT_FALSE(threads.count(ui)) << reader;
    }
    EXPECT_NE(log->of("components"), log->of("sensors"));
    // The worker is serial: the SMART read and the ranking asked for at ticks 0 and 1 wait behind it.
    EXPECT_TRUE(log->of("diskHealth").empty());
    EXPECT_TRUE(log->of("processes").empty());

    // Quitting while the sensor read is still running.
    QElapsedTimer quitting;
    quitting.start();
    monitor.reset();
    EXPECT_LT(quitting.elapsed(), 2000);

    // Let the abandoned read end before the next test, and make sure its result went nowhere.
    *release = true;
    QElapsedTimer wait;
    wait.start();
    while (!*sensorDone && wait.elapsed() < 10000) QThread::msleep(10);
    // The abandoned thread cleans up after itself once it ends.
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(10);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(sensorDone->load());
    EXPECT_TRUE(log->of("diskHealth").empty());  // dropped at quit, not run
}

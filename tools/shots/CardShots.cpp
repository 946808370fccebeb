// Pictures of the disk, hardware and process cards over the fixture monitor.
#include "CardShots.h"
#include "ShotFile.h"

#include "FixtureMonitor.h"

#include "monitor/MacMonitor.h"
#include "platform/Clock.h"
#include "ui/Theme.h"
#include "ui/cards/DiskCard.h"
#include "ui/cards/HardwareCard.h"
#include "ui/cards/ProcessRankingCard.h"
#include "testing/FakeClock.h"
#include "testing/ManualExecutor.h"

#include <QApplication>
#include <QEventLoop>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using namespace ui;

// The card on the window's black, shown (as on screen) so that what it adds later is laid out too.
std::unique_ptr<QWidget> framed(QWidget* content, int width)
{
    auto frame = std::make_unique<QWidget>();
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, colors::windowBackground);
    frame->setPalette(p);
    auto* box = new QVBoxLayout(frame.get());
    box->setContentsMargins(20, 20, 20, 20);
    box->addWidget(content);
    frame->setFixedWidth(width + 40);
    frame->show();
    QApplication::processEvents();
    return frame;
}

bool save(QWidget* frame, const QString& path)
{
    // A size change deep inside reaches the frame after a few turns of the event loop.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The word-wrapped notes make the height depend on the width.
        frame->resize(frame->width(), std::max(frame->sizeHint().height(), frame->heightForWidth(frame->width())));
    }
    return writeShot(frame->grab(), path);
}

bool save(QWidget* content, int width, const QString& path)
{
    auto frame = framed(content, width);
    return save(frame.get(), path);
}

std::vector<ThreadUsage> fixtureThreads(int32_t)
{
    std::vector<ThreadUsage> t;
    const char* names[] = {"firefox-esr", "Renderer", "Compositor", "DOM Worker", "", "IPC I/O Child", "Timer",
                           "JS Watchdog", "Socket Thread", "<b>x</b>"};
    for (int i = 0; i < 24; ++i) {
        double cpu = i < 6 ? 0.62 / (1 << i) : (i < 8 ? 0.0012 : 0.0);
        t.push_back({uint64_t(2188 + i), QString::fromUtf8(names[i % 10]), cpu, i == 0});
    }
    return t;
}

}  // namespace

bool saveCardShots(const QString& out)
{
    auto readings = std::make_shared<FixtureReadings>();
    auto worker = std::make_shared<ManualExecutor>();
    auto utility = std::make_shared<ManualExecutor>();
    platform::FakeClock clock;
    MonitorEnvironment env = fixtureMonitorEnvironment(readings, worker, utility);
    env.clock = &clock;
    MacMonitor monitor(std::move(env));
    for (int t = 0; t < 60; ++t) {
        readings->diskRead = (2.5 + 2 * std::sin(t / 6.0)) * 1048576 + (t % 7 == 0 ? 9 * 1048576 : 0);
        readings->diskWrite = (0.6 + 0.5 * std::cos(t / 4.0)) * 1048576;
        monitor.tick();
        worker->runAll();
        utility->runAll();
        QApplication::processEvents();
        clock.advance(1);
    }
    monitor.start();
    utility->runAll();
    QApplication::processEvents();

    bool ok = true;
    ok &= save(new cards::DiskCard(monitor), 560, out + QStringLiteral("/disk-card.png"));
    ok &= save(new cards::HardwareCard(monitor), 900, out + QStringLiteral("/hardware-card.png"));

    auto threadWork = std::make_shared<ManualExecutor>();
    auto* processes = new cards::ProcessRankingCard(monitor, {fixtureThreads, threadWork, [] {}});
    auto frame = framed(processes, 460);
    processes->toggleApp(QStringLiteral("firefox-esr"));
    processes->toggleProcess(2188);
    threadWork->runAll();
    QApplication::processEvents();
    ok &= save(frame.get(), out + QStringLiteral("/process-card.png"));

    readings->diskHealth.reset();
    readings->diskInfo = MacDiskInfo{};
    monitor.refreshDiskHealth();
    worker->runAll();
    QApplication::processEvents();
    ok &= save(new cards::DiskCard(monitor), 560, out + QStringLiteral("/disk-card-no-smart.png"));
    return ok;
}

#include "monitor/SystemReaders.h"

#include <QTimer>

bool saveRealCardShots(const QString& out, int seconds)
{
    MacMonitor monitor(systemMonitorEnvironment());
    monitor.start();
    QEventLoop wait;
    QTimer::singleShot(seconds * 1000, &wait, &QEventLoop::quit);
    wait.exec();

    bool ok = true;
    ok &= save(new cards::DiskCard(monitor), 560, out + QStringLiteral("/real-disk-card.png"));
    ok &= save(new cards::HardwareCard(monitor), 900, out + QStringLiteral("/real-hardware-card.png"));
    auto* processes = new cards::ProcessRankingCard(monitor);
    auto frame = framed(processes, 460);
    if (!monitor.topByCPU().empty()) {
        const ProcessUsage& top = monitor.topByCPU().front();
        processes->toggleApp(top.id);
        auto busiest = std::max_element(top.children.begin(), top.children.end(),
                                        [](const ChildProcess& a, const ChildProcess& b) { return a.cpu < b.cpu; });
        if (busiest != top.children.end()) processes->toggleProcess(busiest->id);
    }
    // Room for the first thread read (a quarter second) to come back.
    QEventLoop threads;
    QTimer::singleShot(1500, &threads, &QEventLoop::quit);
    threads.exec();
    ok &= save(frame.get(), out + QStringLiteral("/real-process-card.png"));
    return ok;
}

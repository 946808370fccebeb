// Pictures of the disk, hardware and process cards over the fixture monitor.
#include "CardShots.h"

#include "FixtureMonitor.h"

#include "monitor/MacMonitor.h"
#include "platform/Clock.h"
#include "ui/Theme.h"
#include "ui/cards/DiskCard.h"
#include "ui/cards/HardwareCard.h"
#include "ui/cards/ProcessRankingCard.h"

#include <QApplication>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

namespace {

using namespace ui;

bool save(QWidget* content, int width, const QString& path)
{
    QWidget frame;
    frame.setAutoFillBackground(true);
    QPalette p = frame.palette();
    p.setColor(QPalette::Window, colors::windowBackground);
    frame.setPalette(p);
    auto* box = new QVBoxLayout(&frame);
    box->setContentsMargins(20, 20, 20, 20);
    content->setParent(&frame);
    box->addWidget(content);
    frame.setFixedWidth(width + 40);
    frame.ensurePolished();
    frame.adjustSize();
    QApplication::processEvents();
    frame.adjustSize();
    const bool ok = frame.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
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
    processes->toggleApp(QStringLiteral("firefox-esr"));
    processes->toggleProcess(2188);
    threadWork->runAll();
    QApplication::processEvents();
    ok &= save(processes, 460, out + QStringLiteral("/process-card.png"));

    readings->diskHealth.reset();
    readings->diskInfo = MacDiskInfo{};
    monitor.refreshDiskHealth();
    worker->runAll();
    QApplication::processEvents();
    ok &= save(new cards::DiskCard(monitor), 560, out + QStringLiteral("/disk-card-no-smart.png"));
    return ok;
}

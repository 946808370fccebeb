// Pictures of the health check, from the fixture monitor and from a made-up report that needs care.
#include "HealthShots.h"
#include "ShotFile.h"
#include "ToolArguments.h"

#include "monitor/MacMonitor.h"
#include "ui/health/HealthCheckBanner.h"
#include "ui/health/HealthCheckSheet.h"
#include "ui/health/HealthCheckingView.h"
#include "ui/health/HealthReportShareCard.h"
#include "ui/health/HealthViewModels.h"
#include "ui/kit/Motion.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <functional>

namespace {

// Returns a parentless widget of fixed width whose background paints black. Auto-fill is what
// makes the palette's Window colour appear in the grab. The caller owns the widget and deletes it,
// with its children, after grabbing.
QWidget* blackFrame(int width)
{
    auto* frame = new QWidget;
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, Qt::black);
    frame->setPalette(p);
    frame->setFixedWidth(width);
    return frame;
}

// A made-up report whose inputs are poor on several readings at once. It is built with a fixed
// Date instead of the current time, so the picture stays the same between runs.
HealthReport needsCare()
{
    HealthInput in;
    in.deviceName = QString::fromUtf8("ThinkPad X1 Carbon Gen 9 · 11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz");
    in.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    in.batteryHealthPercent = 76;
    in.batteryCycleCount = 812;
    in.batteryLevel = 0.12;
    in.storage = StorageReading{512'000'000'000, 31'500'000'000, std::nullopt};
    in.diskLifeRemaining = 41;
    in.thermalLevel = 1;
    in.cpuTemperature = 86.4;
    in.memoryPressureLevel = 0;
    in.cpuAverage = 0.62;
    in.batteryMissingHint = QString::fromUtf8("读不到电池健康度。");
    return HealthReport::build(in, Date::fromUnix(1'781'600'000));
}

// Pumps events in slices of up to 20 ms until done() holds or 5000 ms pass, then asks done() once
// more. A condition met on the last pass still counts, and a timeout gives false.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool saveSheet(const QString& path, HealthReport r, int height)
{
    QDialog sheet;
    ui::HealthReportPage* page = ui::fillHealthCheckSheet(&sheet, [r] { return r; }, ui::HealthCheckTiming{1, 1});
    sheet.resize(560, height);
    sheet.show();
    // A non-null share image is taken as the sign that the sheet has its result. One more event
    // pass afterwards lets the layout catch up before the grab.
    const bool ready = waitFor([page] { return !page->shareImage().isNull(); });
    QApplication::processEvents();
    if (!ready) {
        toolargs::complain("the health check sheet made no picture for " + path.toStdString());
        return false;
    }
    return writeShot(sheet.grab(), path);
}

}  // namespace

// Every picture is attempted even after one fails, since ok only gathers the results.
// Reduce-motion is switched off again before returning.
bool saveHealthShots(const QString& out, MacMonitor& monitor)
{
    bool ok = true;
    ui::setReduceMotion(true);  // pictures of the settled state

    QWidget* bannerFrame = blackFrame(640);
    auto* bannerLayout = new QVBoxLayout(bannerFrame);
    bannerLayout->setContentsMargins(20, 20, 20, 20);
    bannerLayout->addWidget(new ui::HealthCheckBanner(bannerFrame));
    // The height follows from the contents, as the width is fixed at 640.
    bannerFrame->adjustSize();
    ok &= writeShot(bannerFrame->grab(), out + QStringLiteral("/health-banner.png"));
    delete bannerFrame;

    QWidget* checkingFrame = blackFrame(560);
    auto* checkingLayout = new QVBoxLayout(checkingFrame);
    auto* checking = new ui::HealthCheckingView(ui::healthCheckSteps(), checkingFrame);
    checkingLayout->addWidget(checking);
    checkingFrame->resize(560, 520);
    checkingFrame->show();
    // The checking index is set to 2 after the view is shown, and one event pass follows, so the
    // grab sees the updated view.
    checking->setCheckingIndex(2);
    QApplication::processEvents();
    ok &= writeShot(checkingFrame->grab(), out + QStringLiteral("/health-checking.png"));
    delete checkingFrame;

    // The same two reports feed both the sheet and the share card, so each pair of pictures shows
    // the same figures.
    const HealthReport fixture = monitor.makeHealthReport();
    const HealthReport care = needsCare();
    ok &= saveSheet(out + QStringLiteral("/health-result.png"), fixture, 1120);
    ok &= saveSheet(out + QStringLiteral("/health-result-care.png"), care, 1400);
    ok &= writeShot(ui::renderHealthShareCard(fixture), out + QStringLiteral("/health-card.png"));
    ok &= writeShot(ui::renderHealthShareCard(care), out + QStringLiteral("/health-card-care.png"));
    ui::setReduceMotion(false);
    return ok;
}

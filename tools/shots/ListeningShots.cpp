/*
 * Grabs the listening report view through its states, using a store whose builder thread waits on
 * a shared flag, so the importing state can be caught before the report arrives. It then grabs the
 * chart alone, the guide sheet and a strip of emblem frames. The dialogs do nothing, so no prompt
 * waits for an answer. Every grab first pumps events for 250 ms.
 */
#include "ListeningShots.h"
#include "ShotFile.h"

#include "listening/ListeningReportStore.h"
#include "ui/listening/ListeningChart.h"
#include "ui/listening/ListeningEmblem.h"
#include "ui/listening/ListeningGuideSteps.h"
#include "ui/listening/ListeningReportView.h"
#include "ui/listening/ListeningTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cmath>

namespace {

using namespace ui::listening;

class NoDialogs : public ListeningDialogs {
public:
    void chooseExport(QWidget*, std::function<void(Pick)>) override {}
    void confirmClear(QWidget*, std::function<void(bool)>) override {}
    void showAlert(QWidget*, const QString&, std::function<void()>) override {}
};

// Pumps events for ms milliseconds, sleeping 2 ms between passes so other threads get time.
void settle(int ms = 250)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

bool grab(QWidget* w, const QString& path)
{
    settle();
    return writeShot(w->grab(), path);
}

// The start of the day in the given zone, as a Date.
Date dayStart(const QDate& day, const QTimeZone& zone)
{
    return Date::fromUnix(double(day.startOfDay(zone).toSecsSinceEpoch()));
}

// Six weeks of evenings with headphones, some days without; three headphones.
listening::ListeningReport sampleReport()
{
    const QTimeZone zone("Asia/Shanghai");
    const QDate last(2026, 12, 14);
    // Days run oldest first, with i going from 41 down to 0. A day is skipped when (i + skip) % 7
    // is 3, which leaves 36 of 42. Each day lasts scale × (1800 + 1500 sin 0.7i + 900 × (37i mod
    // 5)) seconds, at least 60: i = 0 gives 1800 s at scale 1 and 90 s at scale 0.05.
    auto summaryOf = [&](double scale, int skip, std::optional<double> level) {
        listening::ListeningSummary s;
        for (int i = 41; i >= 0; --i) {
            if ((i + skip) % 7 == 3) continue;
            const double seconds = scale * (1800 + 1500 * std::sin(i * 0.7) + 900 * ((i * 37) % 5));
            s.days.push_back({dayStart(last.addDays(-i), zone), std::max(60.0, seconds), level});
            s.duration += s.days.back().duration;
        }
        // firstRecord is the oldest day kept, and duration sums the clamped values.
        s.firstRecord = s.days.front().date;
        s.averageDecibels = level;
        return s;
    };
    listening::ListeningReport r;
    r.importedAt = Date::fromUnix(1765700000);
    r.timeZoneIdentifier = QStringLiteral("Asia/Shanghai");
    r.all = summaryOf(1.0, 0, 71.8);
    r.devices.push_back({QStringLiteral("AirPods Pro"), summaryOf(0.7, 0, 72.5)});
    r.devices.push_back({QString::fromUtf8("Sony WH-1000XM5"), summaryOf(0.25, 2, 68.0)});
    // A device with no name and no sound level.
    r.devices.push_back({std::nullopt, summaryOf(0.05, 4, std::nullopt)});
    return r;
}

}  // namespace

bool saveListeningShots(const QString& out)
{
    bool ok = true;
    QTemporaryDir dir;
    const listening::ListeningReport report = sampleReport();
    // Shared so that every copy of the builder sees it. The builder polls it every 5 ms until it
    // is set or a stop is requested.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto makeStore = [&] {
        auto* store = new listening::ListeningReportStore(dir.path());
        store->setBuilder([report, release](const QString&, std::stop_token stop) {
            while (!*release && !stop.stop_requested()) QThread::msleep(5);
            listening::ListeningReportStore::BuildOutcome o;
            o.cancelled = stop.stop_requested();
            o.report = report;
            o.bytes = *report.encode();
            return o;
        });
        return store;
    };
    auto dialogs = std::make_shared<NoDialogs>();

    {
        // Before the saved report is read, then without one, then while an export is read.
        auto* store = makeStore();
        ListeningReportView view(dialogs, store);
        view.resize(1000, 760);
        // Grabbed before show() and without pumping events, so nothing queued has run yet.
        ok &= writeShot(view.grab(), out + QStringLiteral("/listening-1-loading.png"));
        view.show();
        ok &= grab(&view, out + QStringLiteral("/listening-2-empty.png"));
        // The builder starts and blocks on release.
        view.handlePickedFile({QStringLiteral("/exports/export.zip"), false});
        ok &= grab(&view, out + QStringLiteral("/listening-3-importing.png"));
        *release = true;
        settle(400);
        view.resize(1000, 1150);
        ok &= grab(&view, out + QStringLiteral("/listening-4-report.png"));
        view.chart()->setSelection(27);
        ok &= grab(&view, out + QStringLiteral("/listening-5-report-day.png"));
        view.toggleDevice(1);
        ok &= grab(&view, out + QStringLiteral("/listening-6-headphone.png"));
        view.resize(600, 1700);
        ok &= grab(&view, out + QStringLiteral("/listening-7-narrow.png"));
    }

    // The chart alone, with and without a chosen day.
    {
        // The chart alone over black, sized to its own preferred height at 520 px wide.
        ListeningChart chart(report.all, reportZone(report.timeZoneIdentifier));
        chart.setAutoFillBackground(true);
        QPalette pal = chart.palette();
        pal.setColor(QPalette::Window, Qt::black);
        chart.setPalette(pal);
        chart.resize(520, chart.sizeHint().height());
        chart.show();
        ok &= grab(&chart, out + QStringLiteral("/listening-chart.png"));
        chart.setSelection(22);
        ok &= grab(&chart, out + QStringLiteral("/listening-chart-selected.png"));
        // The nameless device's summary, whose scale of 0.05 keeps each day in minutes rather than
        // hours.
        listening::ListeningSummary short_ = report.devices[2].summary;
        ListeningChart small(short_, reportZone(report.timeZoneIdentifier));
        small.setAutoFillBackground(true);
        small.setPalette(pal);
        small.resize(520, small.sizeHint().height());
        small.show();
        ok &= grab(&small, out + QStringLiteral("/listening-chart-minutes.png"));
    }

    {
        ListeningGuideSheet sheet;
        sheet.show();
        ok &= grab(&sheet, out + QStringLiteral("/listening-guide.png"));
    }

    // The emblem at rest and at the peaks of its pulses, side by side.
    {
        // Five moments of the emblem's animation, each painted in its own 90 px cell as an 82 px
        // square inset by 4.
        const double times[] = {0, 0.425, 0.745, 1.0, 1.3};
        QImage strip(int(std::size(times)) * 90, 90, QImage::Format_ARGB32);
        strip.fill(Qt::black);
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing);
        for (size_t i = 0; i < std::size(times); ++i)
            ListeningEmblem::paintFrame(p, QRectF(double(i) * 90 + 4, 4, 82, 82), times[i]);
        // The painter is ended before the image is written, so all painting is finished.
        p.end();
        ok &= writeShot(strip, out + QStringLiteral("/listening-emblem.png"));
    }
    return ok;
}

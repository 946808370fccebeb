/*
 * Writes a made-up week of minute records into a temporary folder, opens a HistoryStore on it with
 * a fake clock fixed at now, and stores five alert events. It then grabs the history tab in three
 * ranges, pinned, focused on events, on an unknown event, and over an empty store. The fixture
 * must be on disk before the store is constructed, and the tab is built only after the checks
 * pass. The shared binding carries the focused event's id into the tab.
 */
#include "HistoryShots.h"
#include "ShotFile.h"
#include "ToolArguments.h"

#include "../bench/SyntheticWeek.h"
#include "history/HistoryChartSelection.h"
#include "history/HistoryEventBinding.h"
#include "monitor/HistoryStore.h"
#include "platform/Clock.h"
#include "ui/Theme.h"
#include "ui/history/HistoryTab.h"
#include "ui/history/HistoryTrendChartView.h"
#include "testing/FakeClock.h"

#include <QApplication>
#include <QLayout>
#include <QTemporaryDir>

namespace {

// A week ending at 10:03 on 16 December 2026 (UTC), with an evening the program did not run.
const Date now{819079380};

// Five events at 3000 s, 2 h, and 1, 2 and 3 days before now, all sharing one set of readings.
// Only kind, extreme and threshold differ, and the last event has no top app. Ids are new on each
// run.
std::vector<MacAlertEvent> fixtureEvents()
{
    std::vector<MacAlertEvent> events;
    auto add = [&](AlertKind kind, double ago, double extreme, double threshold) {
        MacAlertEvent e;
        e.id = QUuid::createUuid();
        e.kind = kind;
        e.triggeredAt = now - ago;
        e.observedDuration = 75;
        e.extreme = extreme;
        e.threshold = threshold;
        e.cpu = 0.973;
        e.memoryUsedFraction = 0.71;
        e.memoryPressureLevel = 0;
        e.storageFreeFraction = 0.42;
        e.thermalLevel = 1;
        e.cpuTemperature = 96.2;
        e.topApp = QStringLiteral("ffmpeg");
        events.push_back(e);
    };
    add(AlertKind::cpu, 3000, 0.973, 0.9);
    add(AlertKind::temperature, 7200, 96.2, 95);
    add(AlertKind::memory, 86400, 2, 2);
    add(AlertKind::storage, 2 * 86400, 0.042, 0.1);
    add(AlertKind::thermal, 3 * 86400, 3, 2);
    events.back().topApp.reset();
    return events;
}

bool writeFixture(const QString& folder)
{
    QByteArray file;
    for (int i = 0; i < 10080; ++i) {
        // 10080 minutes make one week. Starting 30 s past now − 604800 puts each record
        // mid-minute, with the last at now − 30.
        HistoryRecord r = bench::syntheticMinute(now - 604800 + 30 + 60.0 * i, i);
        const double hoursAgo = (now - r.time) / 3600;
        if (hoursAgo > 30 && hoursAgo < 34) continue;   // the program was not running
        // Drops i = 10036 to 10041: six records between about 43.5 and 38.5 minutes ago.
        if (i > 10080 - 45 && i < 10080 - 38) continue;  // a few minutes off within the hour
        // The last 69 records (i ≥ 10011) get 0.55 more CPU, capped at 0.99, which covers the cpu
        // event 3000 s back.
        if (i > 10080 - 70) r.cpu = std::min(0.99, r.cpu + 0.55);  // the busy stretch of the cpu alert
        file += *encodeHistoryLine(r);
    }
    QFile out(folder + QStringLiteral("/history.jsonl"));
    // A short write counts as a failure, as do a failed open or flush.
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size() && out.flush();
}

bool grabTab(ui::HistoryTab* tab, const QString& path)
{
    QApplication::processEvents();
    // Sizes the tab to its layout's height at width 1000, with a minimum of 400. Rendering only
    // the children over a pixmap filled with the window colour supplies the background.
    const int height = tab->layout()->totalHeightForWidth(1000);
    tab->resize(1000, std::max(height, 400));
    QApplication::processEvents();
    QPixmap pixmap(tab->size());
    pixmap.fill(ui::colors::windowBackground);
    tab->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return writeShot(pixmap, path);
}

}  // namespace

bool saveHistoryShots(const QString& out)
{
    QTemporaryDir folder;
    const bool written = writeFixture(folder.path());
    const platform::FakeClock clock(now);
    HistoryStore store(folder.path(), clock, -1);
    for (const MacAlertEvent& e : fixtureEvents()) store.recordEvent(e);
    const auto events = store.events();
    // A full disk leaves the made-up week unwritten: nothing to draw.
    if (!written || store.records().size() < 15 || events.size() < 2) {
        toolargs::complain("cannot write the history to draw in " + folder.path().toStdString());
        return false;
    }
    StoredEventBinding binding;

    bool ok = true;
    {
        ui::HistoryTab tab(store, binding, clock);
        ok &= grabTab(&tab, out + QStringLiteral("/history-range-day.png"));
        tab.setRange(HistoryRange::hour);
        // Pinned a quarter of an hour ago, with the pointer off the charts.
        tab.selection().setPinned(store.records()[store.records().size() - 15].time);
        ok &= grabTab(&tab, out + QStringLiteral("/history-range-hour-pinned.png"));
        tab.setRange(HistoryRange::week);
        ok &= grabTab(&tab, out + QStringLiteral("/history-range-week.png"));
        binding.setValue(events[0].id);
        ok &= grabTab(&tab, out + QStringLiteral("/history-focused-cpu.png"));
        binding.setValue(events[1].id);
        ok &= grabTab(&tab, out + QStringLiteral("/history-focused-temperature.png"));
        // A fresh id matches no stored event.
        binding.setValue(QUuid::createUuid());
        ok &= grabTab(&tab, out + QStringLiteral("/history-expired.png"));
        binding.setValue(std::nullopt);
    }
    {
        QTemporaryDir empty;
        HistoryStore nothing(empty.path(), clock, -1);
        ui::HistoryTab tab(nothing, binding, clock);
        ok &= grabTab(&tab, out + QStringLiteral("/history-first-run.png"));
    }
    return ok;
}

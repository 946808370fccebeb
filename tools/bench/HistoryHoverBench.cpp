// Moves the pointer across a full week's chart of the history tab, as the user does, and times
// each move from the event to the finished repaint of the window (every chart and the summary
// follow the shared selection).
//   kestrova-history-hover-bench [--passes N]
// Runs on any Qt platform; QT_QPA_PLATFORM=offscreen works without a display.

#include "SyntheticWeek.h"
#include "Timing.h"
#include "ToolArguments.h"
#include "history/HistoryChartSelection.h"
#include "history/HistoryEventBinding.h"
#include "monitor/HistoryStore.h"
#include "platform/Clock.h"
#include "ui/Theme.h"
#include "ui/history/HistoryTab.h"
#include "ui/history/HistoryTrendChartView.h"
#include "testing/FakeClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    int passes = 3;
    toolargs::parse(argc, argv, {toolargs::number("--passes", passes, 1)},
                    "usage: kestrova-history-hover-bench [--passes N]\n"
                    "  --passes N  times the pointer crosses the chart (default 3)\n");
    QApplication app(argc, argv);
    ui::applyDarkAppearance(app);

    QTemporaryDir folder;
    const platform::FakeClock clock(Date{820'000'000});
    if (bench::writeSyntheticWeek(folder.path(), clock.now()) < 0) return 1;
    HistoryStore store(folder.path(), clock, -1);
    StoredEventBinding binding;

    QScrollArea window;
    auto* tab = new ui::HistoryTab(store, binding, clock);
    window.setWidget(tab);
    window.setWidgetResizable(true);
    window.resize(1000, 900);
    window.show();
    tab->setRange(HistoryRange::week);
    QApplication::processEvents();
    auto charts = tab->findChildren<ui::HistoryTrendChartView*>();
    charts.erase(std::remove_if(charts.begin(), charts.end(), [](auto* c) { return !c->isVisible(); }), charts.end());
    if (charts.isEmpty()) return 2;
    ui::HistoryTrendChartView* chart = charts.front();
    const QRectF plot = chart->plotArea();

    std::vector<double> all, changed;
    for (int pass = 0; pass < passes; ++pass) {
        for (double x = plot.left(); x <= plot.right(); x += 1) {
            const auto before = tab->selection().hover();
            const QPointF at(x, plot.center().y());
            QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QElapsedTimer timer;
            timer.start();
            QApplication::sendEvent(chart, &move);
            QApplication::processEvents();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            all.push_back(ms);
            if (!(tab->selection().hover() == before)) changed.push_back(ms);
        }
    }
    auto report = [](const char* what, const std::vector<double>& v) {
        if (v.empty()) return;
        std::printf("%-28s %5zu events  median %6.3f ms  p95 %6.3f ms  worst %6.3f ms\n", what, v.size(), bench::median(v),
                    bench::percentile(v, 0.95), bench::percentile(v, 1));
    };
    std::printf("week: %d charts shown, %zu points\n", int(charts.size()), tab->model().context.records().size());
    report("every move", all);
    report("moves that changed record", changed);
    return 0;
}

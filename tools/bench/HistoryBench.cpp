// Loads a generated full week of per-minute history from "history.jsonl" and builds every chart of
// the history tab from it, as the tab does when it is shown.
//   kestrova-history-bench [--runs N]
// Prints the median and the slowest run of: the store's load, the week's charts, and the hour's and
// day's charts.

#include "SyntheticWeek.h"
#include "Timing.h"
#include "ToolArguments.h"
#include "history/HistoryChartSelection.h"
#include "history/HistoryTabModel.h"
#include "monitor/HistoryStore.h"
#include "platform/Clock.h"
#include "testing/FakeClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Timing {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double median() const { return bench::median(ms); }
    double worst() const { return *std::max_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    toolargs::parse(argc, argv, {toolargs::number("--runs", runs, 1)},
                    "usage: kestrova-history-bench [--runs N]\n  --runs N  runs measured (default 20)\n");
    QCoreApplication app(argc, argv);

    QTemporaryDir folder;
    const platform::FakeClock clock(Date{820'000'000});
    const Date now = clock.now();
    const qint64 bytes = bench::writeSyntheticWeek(folder.path(), now);
    if (bytes < 0) return 1;
    std::printf("history.jsonl: 10080 records, %lld bytes\n", static_cast<long long>(bytes));

    Timing load, week, day, hour, total, cpuTotal;
    HistoryChartSelection selection;
    size_t weekPoints = 0, weekCharts = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = bench::threadCpuMs();
        HistoryStore store(folder.path(), clock, -1);
        const double loaded = double(timer.nsecsElapsed()) / 1e6;
        const auto w = buildHistoryTab(store.records(), store.events(), false, std::nullopt, HistoryRange::week, now,
                                       &selection);
        const double built = double(timer.nsecsElapsed()) / 1e6;
        cpuTotal.add(bench::threadCpuMs() - cpuStart);
        const auto d = buildHistoryTab(store.records(), store.events(), false, std::nullopt, HistoryRange::day, now,
                                       &selection);
        const double dayDone = double(timer.nsecsElapsed()) / 1e6;
        const auto h = buildHistoryTab(store.records(), store.events(), false, std::nullopt, HistoryRange::hour, now,
                                       &selection);
        const double hourDone = double(timer.nsecsElapsed()) / 1e6;
        if (store.records().size() != 10080 || w.charts.size() != 8) return 2;
        weekPoints = w.context.records().size();
        weekCharts = w.charts.size();
        if (d.charts.empty() || h.charts.empty()) return 2;
        load.add(loaded);
        week.add(built - loaded);
        total.add(built);
        day.add(dayDone - built);
        hour.add(hourDone - dayDone);
    }
    // Where the load goes: decoding the lines, and encoding them again for the store's rewrite.
    Timing decode, encode;
    QFile in(QDir(folder.path()).filePath(QStringLiteral("history.jsonl")));
    if (!in.open(QIODevice::ReadOnly)) return 1;
    const QList<QByteArray> lines = in.readAll().split('\n');
    std::vector<HistoryRecord> decoded;
    for (int run = 0; run < runs; ++run) {
        decoded.clear();
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray& line : lines)
            if (!line.isEmpty())
                if (auto r = decodeHistoryLine(line)) decoded.push_back(std::move(*r));
        decode.add(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        QByteArray block;
        for (const HistoryRecord& r : decoded)
            if (auto line = encodeHistoryLine(r)) block += *line;
        encode.add(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("week: %zu points, %zu charts\n", weekPoints, weekCharts);
    std::printf("load 10080 records       median %7.2f ms  worst %7.2f ms\n", load.median(), load.worst());
    std::printf("build week charts        median %7.2f ms  worst %7.2f ms\n", week.median(), week.worst());
    std::printf("load + week (goal 30 ms) median %7.2f ms  worst %7.2f ms\n", total.median(), total.worst());
    std::printf("  the same in CPU time     median %7.2f ms  worst %7.2f ms\n", cpuTotal.median(), cpuTotal.worst());
    std::printf("build day charts         median %7.2f ms  worst %7.2f ms\n", day.median(), day.worst());
    std::printf("build hour charts        median %7.2f ms  worst %7.2f ms\n", hour.median(), hour.worst());
    std::printf("  of which: decode lines  median %7.2f ms\n", decode.median());
    std::printf("            encode lines  median %7.2f ms\n", encode.median());
    return 0;
}

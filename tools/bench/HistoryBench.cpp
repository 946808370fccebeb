// Loads a generated full week of per-minute history from "history.jsonl" and builds every chart of
// the history tab from it, as the tab does when it is shown.
//   kestrova-history-bench [--runs N]
// Prints the median and the slowest run of: the store's load, the week's charts, and the hour's and
// day's charts.

#include "history/HistoryTabModel.h"
#include "monitor/HistoryStore.h"
#include "platform/Clock.h"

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

HistoryRecord syntheticMinute(Date t, int i)
{
    HistoryRecord r;
    r.time = t;
    r.cpu = 0.3 + 0.25 * std::sin(i / 50.0);
    r.memory = 0.55 + 0.1 * std::sin(i / 300.0);
    r.pressureLevel = (i % 97 == 0) ? 1 : 0;
    r.temperature = 52 + 8 * std::sin(i / 40.0);
    r.battery = 0.2 + 0.7 * std::fabs(std::sin(i / 900.0));
    r.down = 40000 + 30000 * std::sin(i / 20.0);
    r.up = 9000 + 5000 * std::sin(i / 25.0);
    r.diskRead = 200000 + 150000 * std::sin(i / 33.0);
    r.diskWrite = 120000 + 100000 * std::sin(i / 45.0);
    static const char* const apps[] = {"Safari", "Xcode", "kestrova", "ffmpeg", "Slack"};
    r.topApp = QString::fromLatin1(apps[(i / 7) % 5]);
    r.gpu = 0.1 + 0.05 * std::sin(i / 60.0);
    r.power = 12 + 6 * std::sin(i / 70.0);
    r.thermalLevel = 0;
    r.storageFreeFraction = 0.42;
    r.peakTemperature = *r.temperature + 6;
    return r;
}

struct Timing {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double median() { std::sort(ms.begin(), ms.end()); return ms[ms.size() / 2]; }
    double worst() { return *std::max_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 20;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());

    QTemporaryDir folder;
    const platform::FakeClock clock(Date{820'000'000});
    const Date now = clock.now();
    {
        QByteArray file;
        for (int i = 0; i < 10080; ++i)
            file += *encodeHistoryLine(syntheticMinute(now - 604800 + 30 + 60.0 * i, i));
        QFile out(QDir(folder.path()).filePath(QStringLiteral("history.jsonl")));
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) return 1;
        std::printf("history.jsonl: 10080 records, %lld bytes\n", static_cast<long long>(file.size()));
    }

    Timing load, week, day, hour, total;
    HistoryChartSelection selection;
    size_t weekPoints = 0, weekCharts = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        HistoryStore store(folder.path(), clock, -1);
        const double loaded = double(timer.nsecsElapsed()) / 1e6;
        const auto w = buildHistoryTab(store.records(), store.events(), false, std::nullopt, HistoryRange::week, now,
                                       &selection);
        const double built = double(timer.nsecsElapsed()) / 1e6;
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
    std::printf("week: %zu points, %zu charts\n", weekPoints, weekCharts);
    std::printf("load 10080 records       median %7.2f ms  worst %7.2f ms\n", load.median(), load.worst());
    std::printf("build week charts        median %7.2f ms  worst %7.2f ms\n", week.median(), week.worst());
    std::printf("load + week (goal 30 ms) median %7.2f ms  worst %7.2f ms\n", total.median(), total.worst());
    std::printf("build day charts         median %7.2f ms  worst %7.2f ms\n", day.median(), day.worst());
    std::printf("build hour charts        median %7.2f ms  worst %7.2f ms\n", hour.median(), hour.worst());
    return 0;
}

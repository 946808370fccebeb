// kestrova-event-view-bench [--runs N] [--png DIR]: an "alert-events.json" whose events name as their
// top process a letter under 300,000 accents, "evil" behind a direction override, and 300,000 letters,
// beside one honest event, loaded by the history store as the program loads it. For each event it
// prints the median and slowest UI-thread CPU time and wall time from opening the event in the history
// tab until the tab has drawn it, and with --png saves each drawn tab there.
#include "ToolArguments.h"
#include "Timing.h"
#include "history/HistoryEventBinding.h"
#include "monitor/HistoryStore.h"
#include "platform/Quiet.h"
#include "platform/Uuid.h"
#include "testing/FakeClock.h"
#include "testing/HostileTexts.h"
#include "ui/Theme.h"
#include "ui/history/HistoryTab.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const Date now{819079380};

MacAlertEvent eventNaming(const QString& topApp, double ago)
{
    MacAlertEvent e;
    e.id = platform::newUuid();
    e.kind = AlertKind::cpu;
    e.triggeredAt = now - ago;
    e.observedDuration = 75;
    e.extreme = 0.973;
    e.threshold = 0.9;
    e.cpu = 0.973;
    e.memoryUsedFraction = 0.71;
    e.thermalLevel = 1;
    e.topApp = topApp;
    return e;
}

// Written as a hand edit leaves the file: the texts exactly as given, whatever the program would write.
bool writeEvents(const QString& folder, const std::vector<MacAlertEvent>& events)
{
    QJsonArray array;
    for (const MacAlertEvent& e : events) {
        QJsonObject o = *eventToJson(e);
        o.insert(QStringLiteral("topApp"), *e.topApp);
        array.append(o);
    }
    QFile out(folder + QStringLiteral("/alert-events.json"));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(array).toJson(QJsonDocument::Compact)) > 0;
}

struct Figures {
    std::vector<double> uiMs, wallMs;
};

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::string png;
    toolargs::parse(argc, argv, {toolargs::number("--runs", runs, 1), toolargs::text("--png", png)},
                    "usage: kestrova-event-view-bench [--runs N] [--png DIR]\n"
                    "  --runs N   times each event is opened, the median is printed (default 5)\n"
                    "  --png DIR  saves the tab as drawn with each event open\n");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::installQuietMessageHandler();
    QApplication app(argc, argv);
    ui::applyDarkAppearance(app);

    const std::pair<const char*, QString> cases[] = {
        {"honest name", QStringLiteral("ffmpeg")},
        {"A + 300,000 accents", testing_texts::accentPile()},
        {"overridden \"evil\"", testing_texts::reversedEvil()},
        {"300,000 x", testing_texts::endlessName()},
    };
    std::vector<MacAlertEvent> events;
    for (const auto& [name, text] : cases) events.push_back(eventNaming(text, 600.0 * double(events.size() + 1)));

    QTemporaryDir folder;
    if (!writeEvents(folder.path(), events)) return 1;
    const platform::FakeClock clock(now);
    QElapsedTimer loadTimer;
    loadTimer.start();
    HistoryStore store(folder.path(), clock, -1);
    std::printf("loaded %zu events in %.1f ms\n", store.events().size(), double(loadTimer.nsecsElapsed()) / 1e6);
    if (store.events().size() != events.size()) {
        std::fprintf(stderr, "the store did not load every event\n");
        return 1;
    }

    StoredEventBinding binding;
    ui::HistoryTab tab(store, binding, clock);
    tab.resize(1000, 900);
    tab.show();
    QApplication::processEvents();

    std::printf("%-24s %12s %12s %12s %12s\n", "top process", "UI CPU ms", "slowest", "wall ms", "slowest");
    for (size_t i = 0; i < events.size(); ++i) {
        Figures f;
        QPixmap drawn;
        for (int run = 0; run < runs; ++run) {
            binding.setValue(std::nullopt);
            QApplication::processEvents();
            QElapsedTimer wall;
            wall.start();
            const double ui0 = bench::threadCpuMs();
            binding.setValue(events[i].id);
            tab.resize(1000, std::max(900, tab.layout()->totalHeightForWidth(1000)));
            QApplication::processEvents();
            drawn = tab.grab();
            f.uiMs.push_back(bench::threadCpuMs() - ui0);
            f.wallMs.push_back(double(wall.nsecsElapsed()) / 1e6);
        }
        std::printf("%-24s %12.1f %12.1f %12.1f %12.1f\n", cases[i].first, bench::median(f.uiMs),
                    *std::max_element(f.uiMs.begin(), f.uiMs.end()), bench::median(f.wallMs),
                    *std::max_element(f.wallMs.begin(), f.wallMs.end()));
        if (!png.empty()) {
            const QString path = QDir(QString::fromStdString(png)).filePath(QStringLiteral("event-view-%1.png").arg(i));
            std::printf("  %s %s\n", drawn.save(path) ? "wrote" : "FAILED", qPrintable(path));
        }
    }
    return 0;
}

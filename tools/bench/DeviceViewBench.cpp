// kestrova-device-view-bench [RUNS]: a fake phone (kestrova-fake-iphone, beside this program) whose names
// and errors are as much direction marks, accents and control characters as its replies carry, read for
// the iPhone check tab as the program reads it (the read on the device pool). For each case it prints
// the median UI thread CPU time and wall time from the start of the poll until the tab has drawn the
// outcome, and the resident memory before the first read, at the highest peak of any read and after
// the last one.
#include "FakePhoneProcess.h"
#include "MemoryFigures.h"
#include "Timing.h"
#include "ToolArguments.h"
#include "iphone/check/IPhoneCheckArchive.h"
#include "iphone/link/IPhoneInspector.h"
#include "iphone/link/IPhoneReader.h"
#include "ui/iphone/IPhoneCheckView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
    const char* outcome = "";
    double uiMs = 0, wallMs = 0;
    bench::MemoryFigures memory;
};

// One poll of a fresh tab over the fake phone, until the outcome is on screen.
Figures readOnce(const char* scenario)
{
    QTemporaryDir dir;
    bench::FakePhoneProcess phone(dir.path(), scenario);
    const QString socket = phone.socket();
    iphone::IPhoneInspector::Dependencies d;
    d.listDevices = [socket] {
        iphone::USBMux::Endpoint endpoint;
        endpoint.path = socket;
        return iphone::USBMux::listDevices(endpoint);
    };
    d.read = [socket](const iphone::USBMux::Device& device) {
        iphone::IPhoneReader::ReadOptions options;
        options.endpoint.path = socket;
        return iphone::IPhoneReader::read(device, options);
    };
    d.sleep = [](double, QObject*, std::function<void()>) {};  // one poll
    iphone::IPhoneInspector inspector(std::move(d));
    iphone::IPhoneCheckArchive archive(dir.path() + QStringLiteral("/archive-v1.json"));
    archive.load();

    Figures f;
    std::unique_ptr<ui::IPhoneCheckView> view;
    double ui0 = 0;
    QElapsedTimer wall;
    f.memory = bench::measureMemory([&] {
        ui0 = bench::threadCpuMs();
        wall.start();
        view = std::make_unique<ui::IPhoneCheckView>(inspector, archive, [](QWidget*, const ui::iphonecheck::ReportPair&) {});
        view->resize(900, 720);
        view->show();
        // The UI thread sleeps while the device pool reads.
        QEventLoop polled;
        QObject::connect(&inspector, &iphone::IPhoneInspector::pollFinished, &polled, &QEventLoop::quit);
        if (inspector.checking()) polled.exec();
        f.outcome = inspector.state().kind == iphone::IPhoneInspector::State::Kind::ready ? "report" : "failure";
        (void)view->grab();  // drawn once, as the window would be
        f.uiMs = bench::threadCpuMs() - ui0;
        f.wallMs = double(wall.nsecsElapsed()) / 1e6;
        view.reset();
    });
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string usage = "usage: kestrova-device-view-bench [RUNS]\n"
                              "  RUNS  reads per case, the median is printed (default 3)\n";
    const int runs = toolargs::numberOperand(toolargs::parse(argc, argv, {}, usage, 1), 0, 3, 1, usage);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::pair<const char*, const char*> cases[] = {
        {"typical phone", "typical"},
        {"hostile names", "hostile-names"},
        {"hostile StartSession error", "hostile-error"},
        {"hostile StartService error", "hostile-relay-error"},
    };
    std::printf("%-26s %-8s %10s %10s %10s %10s %10s\n", "case", "shows", "UI CPU ms", "wall ms", "RSS MiB", "peak MiB",
                "after MiB");
    for (const auto& [name, scenario] : cases) {
        std::vector<Figures> all;
        for (int i = 0; i < runs; ++i) all.push_back(readOnce(scenario));
        const double before = all.front().memory.before, after = all.back().memory.returned;
        double peak = 0;
        for (const Figures& f : all) peak = std::max(peak, f.memory.peak);
        std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.uiMs < b.uiMs; });
        const double wall = all[all.size() / 2].wallMs;
        std::printf("%-26s %-8s %10.1f %10.1f %10.1f %10.1f %10.1f\n", name, all.front().outcome, all[all.size() / 2].uiMs,
                    wall, before, peak, after);
    }
    return 0;
}

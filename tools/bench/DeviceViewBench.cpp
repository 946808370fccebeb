// kestrova-device-view-bench [RUNS]: a fake phone whose names and errors are a megabyte each of direction
// marks, accents and control characters, read for the iPhone check tab as the program reads it (the read on
// the device pool). For each case it prints the UI thread's CPU time from the start of the poll until the
// tab has drawn the outcome, and the resident memory before, at peak and after.
#include "FakeIPhone.h"
#include "HostileText.h"
#include "MemoryFigures.h"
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
#include <ctime>
#include <functional>
#include <vector>

using fakeiphone::FakeIPhone;
using platform::PlistDict;

namespace {


double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures {
    const char* outcome = "";
    double uiMs = 0, wallMs = 0;
    bench::MemoryFigures memory;
};

// One poll of a fresh tab over the fake phone, until the outcome is on screen.
Figures readOnce(const FakeIPhone::Scenario& scenario)
{
    QTemporaryDir dir;
    FakeIPhone device(dir.path(), scenario);
    const QString socket = device.socketPath();
    iphone::IPhoneInspector::Dependencies d;
    d.listDevices = [socket] {
        iphone::USBMux::Endpoint endpoint;
        endpoint.path = socket;
        return iphone::USBMux::listDevices(endpoint);
    };
    d.read = [socket](const iphone::USBMux::Device& phone) {
        iphone::IPhoneReader::ReadOptions options;
        options.endpoint.path = socket;
        return iphone::IPhoneReader::read(phone, options);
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
        ui0 = threadCpuMs();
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
        f.uiMs = threadCpuMs() - ui0;
        f.wallMs = double(wall.nsecsElapsed()) / 1e6;
        view.reset();
    });
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    const std::string usage = "usage: kestrova-device-view-bench [RUNS]\n"
                              "  RUNS  reads per case, the median is printed (default 3)\n";
    const auto operands = toolargs::parse(argc, argv, {}, usage, 1);
    if (!operands.empty() && (!toolargs::readNumber(operands[0], runs) || runs < 1)) toolargs::refuse(usage);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString hostile = fakeiphone::hostileText();
    FakeIPhone::Scenario named = FakeIPhone::typical();
    named.binaryReplies = true;
    for (const char* key : {"ProductType", "ProductVersion", "ModelNumber", "RegionInfo", "HardwareModel", "BasebandVersion"})
        named.values.set(QLatin1String(key), hostile);
    named.cloudConfiguration = PlistDict{{"IsSupervised", true}, {"OrganizationName", hostile}};
    FakeIPhone::Scenario session = FakeIPhone::typical();
    session.binaryReplies = true;
    session.sessionError = hostile;
    FakeIPhone::Scenario relay = FakeIPhone::typical();
    relay.binaryReplies = true;
    relay.services[QStringLiteral("com.apple.mobile.diagnostics_relay")] = {FakeIPhone::Service::Start::refused, false, hostile};

    const std::pair<const char*, FakeIPhone::Scenario> cases[] = {
        {"typical phone", FakeIPhone::typical()},
        {"1 MiB names", named},
        {"1 MiB StartSession error", session},
        {"1 MiB StartService error", relay},
    };
    std::printf("%-26s %-8s %10s %10s %10s %10s %10s\n", "case", "shows", "UI CPU ms", "wall ms", "RSS MiB", "peak MiB",
                "after MiB");
    for (const auto& [name, scenario] : cases) {
        std::vector<Figures> all;
        for (int i = 0; i < runs; ++i) all.push_back(readOnce(scenario));
        std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.uiMs < b.uiMs; });
        const Figures& m = all[all.size() / 2];
        std::printf("%-26s %-8s %10.1f %10.1f %10.1f %10.1f %10.1f\n", name, m.outcome, m.uiMs, m.wallMs, m.memory.before,
                    m.memory.peak, m.memory.returned);
    }
    return 0;
}

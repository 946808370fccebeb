// kestrova-device-reply-bench [READS]: replies that would cost hundreds of megabytes kept or decoded as
// they come (kestrova-fake-iphone's hostile scenarios, beside this program: a 60 MB crash listing and
// the most names a listing within its bound holds, a 17 MB StartSession reply of 16 M references to
// one 1 MiB data object, 16 M references to one integer, a 63 MB XML list of <true/>, a dictionary of a
// million keys, a relay reply just under its bound of two million references to one 1 KiB data object,
// one of 760 KB that decodes to the budget's cap before it is refused, a device list of a megabyte of
// references to one integer and the longest device list that is read, all of it references to one
// device), and an honest binary relay reply of 1.5 MB, a battery entry whose charge history is nearly
// all references to shared integers.
//
// Each case is measured twice. First by the reader alone, on this program's main thread: a device
// read end to end (or a device listing), READS times in a row (default 5), with the peak resident
// memory over the resident size before, the resident size after (once freed memory has been handed
// back, as the program does two seconds after a read) over the same, and each read's CPU time. Then
// the way the program runs: the check tab's inspector, with its own pool of threads, polls the daemon
// every two seconds and reads the device (again every four seconds while the read fails) for 2 × READS
// polls, in this program's event loop, so that the deferred return of freed memory runs as it does in
// the program; peak and resident size after it (the inspector gone, two seconds and a half later) are
// taken over the resident size before it. The heap is set up as the program's main sets it up, and left
// as a program that has run a while leaves it: once a large block has come and gone, the C library
// serves blocks up to its size from its heaps and keeps up to twice that free at their tops. Goals: peak
// +64 MB, after +10 MB both ways, every read under 1 s of CPU.
#include "FakePhoneProcess.h"
#include "MemoryFigures.h"
#include "Timing.h"
#include "ToolArguments.h"
#include "iphone/link/IPhoneInspector.h"
#include "iphone/link/IPhoneReader.h"
#include "platform/FreedMemory.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A block of 31 MiB (a picture, a file read whole), the largest that moves the C library's thresholds.
void freeALargeBlock()
{
    static void* volatile block;
    block = std::malloc(std::size_t(31) << 20);
    std::memset(block, 1, std::size_t(31) << 20);
    std::free(block);
}

// What the program does between reads: its event loop runs, and with it the deferred return of freed
// memory.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(2500, &loop, &QEventLoop::quit);
    loop.exec();
    QThreadPool::globalInstance()->waitForDone();
}

std::string outcomeOf(const iphone::DeviceResult<iphone::IPhoneReport>& outcome)
{
    if (!outcome) return "failed: " + iphone::sentence(outcome.error()).toStdString();
    return outcome.value().crashLogs ? "report with crash logs" : "report without crash logs";
}

std::string outcomeOf(const iphone::DeviceResult<QList<iphone::USBMux::Device>>& devices)
{
    if (!devices) return "failed: " + iphone::sentence(devices.error()).toStdString();
    return std::to_string(devices.value().size()) + " devices listed";
}

std::string outcomeOf(const iphone::IPhoneInspector::State& state)
{
    using Kind = iphone::IPhoneInspector::State::Kind;
    switch (state.kind) {
    case Kind::ready: return state.report.crashLogs ? "report with crash logs" : "report without crash logs";
    case Kind::failed: return "failed: " + state.failure.toStdString();
    case Kind::noDevice: return "no device";
    case Kind::reading: return "still reading";
    }
    return {};
}

enum class Work { read, list };

struct Figures {
    std::string outcome;
    double peakOver = 0, afterOver = 0;
    std::vector<double> cpuMs;
};

// Runs `work` between two settled moments: the peak during it and the resident size after it, both
// over the resident size before it.
template <typename Work>
Figures measured(Work&& work)
{
    settle();
    Figures f;
    const double before = bench::statusMiB("VmRSS");
    bench::resetPeak();
    work(f);
    f.peakOver = bench::statusMiB("VmHWM") - before;
    settle();
    f.afterOver = bench::statusMiB("VmRSS") - before;
    return f;
}

Figures readRepeatedly(const char* scenario, Work work, int reads)
{
    QTemporaryDir dir;
    bench::FakePhoneProcess phone(dir.path(), scenario);
    iphone::IPhoneReader::ReadOptions options;
    options.endpoint.path = phone.socket();
    // The device the typical phone lists: the hostile lists list none or copies of it.
    const iphone::USBMux::Device device{7, QStringLiteral("00008101-000A1B2C3D4E5F60")};
    return measured([&](Figures& f) {
        for (int i = 0; i < reads; ++i) {
            const double cpu0 = bench::processCpuMs();
            if (work == Work::read) {
                f.outcome = outcomeOf(iphone::IPhoneReader::read(device, options));
            } else {
                f.outcome = outcomeOf(iphone::USBMux::listDevices(options.endpoint));
            }
            f.cpuMs.push_back(bench::processCpuMs() - cpu0);
        }
    });
}

Figures throughTheInspector(const char* scenario, int polls)
{
    QTemporaryDir dir;
    bench::FakePhoneProcess phone(dir.path(), scenario);
    qputenv("KESTROVA_USBMUXD_SOCKET", phone.socket().toUtf8());
    const Figures figures = measured([&](Figures& f) {
        iphone::IPhoneInspector inspector;
        QEventLoop loop;
        int polled = 0;
        QObject::connect(&inspector, &iphone::IPhoneInspector::pollFinished, &loop, [&] {
            if (++polled == polls) loop.quit();
        });
        inspector.start();
        loop.exec();
        inspector.stop();
        f.outcome = outcomeOf(inspector.state());
    });
    qunsetenv("KESTROVA_USBMUXD_SOCKET");
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string usage = "usage: kestrova-device-reply-bench [READS]\n"
                              "  READS  reads in a row per case (default 5)\n";
    platform::allocateFromOneHeap();
    const int reads = toolargs::numberOperand(toolargs::parse(argc, argv, {}, usage, 1), 0, 5, 1, usage);
    QCoreApplication app(argc, argv);
    freeALargeBlock();

    const struct {
        const char* name;
        const char* scenario;
        Work work;
    } cases[] = {
        {"honest phone", "typical", Work::read},
        {"60 MB crash listing", "hostile-listing", Work::read},
        {"4 MiB one-letter listing", "listing-at-bound", Work::read},
        {"17 MB shared 1 MiB data", "hostile-shared-data", Work::read},
        {"16 M shared integer", "hostile-shared-integer", Work::read},
        {"63 MB XML <true/> list", "hostile-true-list", Work::read},
        {"1 M-key dictionary", "hostile-million-keys", Work::read},
        {"2 MB relay, 2 M references", "hostile-relay", Work::read},
        {"relay decoded to the cap", "hostile-relay-shared-list", Work::read},
        {"honest 1.5 MB binary battery", "binary-battery", Work::read},
        {"1 MiB device list", "hostile-device-list", Work::list},
        {"device list at its bound", "device-list-at-bound", Work::list},
    };
    // Once, uncounted: what any first read loads (TLS, locale names, the inspector's threads) and keeps
    // for the run.
    (void)readRepeatedly("typical", Work::read, 1);
    (void)throughTheInspector("typical", 2);

    std::printf("%-28s %10s %11s  %-20s %-26s  %s\n", "", "reader", "", "", "in the program", "");
    std::printf("%-28s %10s %11s  %-20s %10s %11s    %s\n", "case", "peak +MiB", "after +MiB", "CPU ms per read",
                "peak +MiB", "after +MiB", "outcome (reader; program)");
    bool met = true;
    for (const auto& c : cases) {
        const Figures f = readRepeatedly(c.scenario, c.work, reads);
        const Figures p = throughTheInspector(c.scenario, 2 * reads);
        std::string cpu;
        for (double ms : f.cpuMs) {
            char one[32];
            std::snprintf(one, sizeof one, "%s%.0f", cpu.empty() ? "" : " ", ms);
            cpu += one;
        }
        std::printf("%-28s %10.1f %11.1f  %-20s %10.1f %11.1f    %s; %s\n", c.name, f.peakOver, f.afterOver, cpu.c_str(),
                    p.peakOver, p.afterOver, f.outcome.c_str(), p.outcome.c_str());
        std::fflush(stdout);
        met = met && f.peakOver <= 64 && f.afterOver <= 10 && p.peakOver <= 64 && p.afterOver <= 10
            && *std::max_element(f.cpuMs.begin(), f.cpuMs.end()) < 1000;
    }
    std::printf("goals (peak +64 MiB, after +10 MiB, under 1 s a read): %s\n", met ? "met" : "NOT met");
    return 0;
}

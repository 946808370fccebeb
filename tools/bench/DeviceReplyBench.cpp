// kestrova-device-reply-bench [READS]: replies that would cost hundreds of megabytes kept or decoded as
// they come (kestrova-fake-iphone's hostile scenarios, beside this program: a 60 MB crash listing and
// the most names a listing within its bound holds, a 17 MB StartSession reply of 16 M references to
// one 1 MiB data object, 16 M references to one integer, a 63 MB XML list of <true/>, a dictionary of a
// million keys, a relay reply just under its bound of two million references to one 1 KiB data object,
// and one of 760 KB that decodes to the budget's cap before it is refused), and an honest binary relay
// reply of 1.5 MB, a battery entry whose charge history is nearly all references to shared integers,
// each read end to end as the program reads a device, READS times in a row (default 5). For each it
// prints the outcome, the peak resident memory over the resident size before the reads, the resident
// size after them (once the program has handed freed memory back, as it does two seconds after a read)
// over the same, and each read's CPU time. Goals: peak +64 MB, after +10 MB, every read under 1 s of CPU.
#include "FakePhoneProcess.h"
#include "MemoryFigures.h"
#include "Timing.h"
#include "ToolArguments.h"
#include "iphone/link/IPhoneReader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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

struct Figures {
    std::string outcome;
    double peakOver = 0, afterOver = 0;
    std::vector<double> cpuMs;
};

Figures readRepeatedly(const char* scenario, int reads)
{
    QTemporaryDir dir;
    bench::FakePhoneProcess phone(dir.path(), scenario);
    iphone::IPhoneReader::ReadOptions options;
    options.endpoint.path = phone.socket();
    const auto devices = iphone::USBMux::listDevices(options.endpoint);
    if (!devices || devices.value().isEmpty()) {
        std::fprintf(stderr, "the fake phone lists no device\n");
        std::exit(1);
    }
    const iphone::USBMux::Device device = devices.value().first();

    settle();
    Figures f;
    const double before = bench::statusMiB("VmRSS");
    bench::resetPeak();
    for (int i = 0; i < reads; ++i) {
        const double cpu0 = bench::processCpuMs();
        const auto outcome = iphone::IPhoneReader::read(device, options);
        f.cpuMs.push_back(bench::processCpuMs() - cpu0);
        f.outcome = outcomeOf(outcome);
    }
    f.peakOver = bench::statusMiB("VmHWM") - before;
    settle();
    f.afterOver = bench::statusMiB("VmRSS") - before;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string usage = "usage: kestrova-device-reply-bench [READS]\n"
                              "  READS  reads in a row per case (default 5)\n";
    const int reads = toolargs::numberOperand(toolargs::parse(argc, argv, {}, usage, 1), 0, 5, 1, usage);
    QCoreApplication app(argc, argv);

    const std::pair<const char*, const char*> cases[] = {
        {"honest phone", "typical"},
        {"60 MB crash listing", "hostile-listing"},
        {"4 MiB one-letter listing", "listing-at-bound"},
        {"17 MB shared 1 MiB data", "hostile-shared-data"},
        {"16 M shared integer", "hostile-shared-integer"},
        {"63 MB XML <true/> list", "hostile-true-list"},
        {"1 M-key dictionary", "hostile-million-keys"},
        {"2 MB relay, 2 M references", "hostile-relay"},
        {"relay decoded to the cap", "hostile-relay-shared-list"},
        {"honest 1.5 MB binary battery", "binary-battery"},
    };
    // Once, uncounted: what any first read loads (TLS, locale names) and keeps for the run.
    (void)readRepeatedly("typical", 1);

    std::printf("%-28s %10s %11s  %-20s %s\n", "case", "peak +MiB", "after +MiB", "CPU ms per read", "outcome");
    bool met = true;
    for (const auto& [name, scenario] : cases) {
        const Figures f = readRepeatedly(scenario, reads);
        std::string cpu;
        for (double ms : f.cpuMs) {
            char one[32];
            std::snprintf(one, sizeof one, "%s%.0f", cpu.empty() ? "" : " ", ms);
            cpu += one;
        }
        std::printf("%-28s %10.1f %11.1f  %-20s %s\n", name, f.peakOver, f.afterOver, cpu.c_str(), f.outcome.c_str());
        met = met && f.peakOver <= 64 && f.afterOver <= 10
            && *std::max_element(f.cpuMs.begin(), f.cpuMs.end()) < 1000;
    }
    std::printf("goals (peak +64 MiB, after +10 MiB, under 1 s a read): %s\n", met ? "met" : "NOT met");
    return 0;
}

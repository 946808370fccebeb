// Times the UI-thread part of the monitor's tick with the machine's real readers.
//   kestrova-tick-bench [--ticks N] [--interval-ms M]
// Between ticks the event loop runs for the interval, so background results are applied as in the
// program; only the tick itself is timed, by the wall clock and by the thread's CPU time.

#include "monitor/MacMonitor.h"
#include "monitor/SystemReaders.h"
#include "Timing.h"
#include "ToolArguments.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // At least one tick is required, so `times` is never empty and `front()`, `max_element` and
    // `percentile` below have a value to read. An interval of 0 is allowed.
    int ticks = 300, intervalMs = 50;
    toolargs::parse(argc, argv, {toolargs::number("--ticks", ticks, 1), toolargs::number("--interval-ms", intervalMs, 0)},
                    "usage: kestrova-tick-bench [--ticks N] [--interval-ms M]\n"
                    "  --ticks N        ticks timed (default 300)\n"
                    "  --interval-ms M  the event loop's time between ticks (default 50)\n");
    QCoreApplication app(argc, argv);

    MonitorEnvironment env = systemMonitorEnvironment();
    MonitorReaders& r = env.readers;
    std::printf("UI-thread readers wired:");
    // An unset reader is left out here, and `timed` also skips it, so it gets no row in the
    // per-reader table.
    const std::pair<const char*, bool> wired[] = {
        {"cpu", bool(r.cpu)},       {"memory", bool(r.memory)},   {"ownCPU", bool(r.ownCPU)},
        {"network", bool(r.network)}, {"gpu", bool(r.gpu)},       {"diskIO", bool(r.diskIO)},
        {"pressure", bool(r.pressure)}, {"thermal", bool(r.thermalState)}, {"lowPower", bool(r.lowPowerMode)},
        {"power", bool(r.power)},   {"battery", bool(r.battery)}, {"storage", bool(r.storage)}};
    for (const auto& [name, on] : wired)
        if (on) std::printf(" %s", name);
    std::printf("\nbackground readers wired:");
    const std::pair<const char*, bool> background[] = {
        {"sensors", bool(r.direct.makeSensorReader)}, {"processes", bool(r.direct.rankProcesses)},
        {"diskHealth", bool(r.direct.diskHealth)},    {"accessories", bool(r.accessories)},
        {"components", bool(r.components)},           {"path", bool(env.pathMonitor)}};
    for (const auto& [name, on] : background)
        if (on) std::printf(" %s", name);
    std::printf("\n");

    // Each UI-thread reader is timed inside the ticks too, so a slow one can be named.
    std::map<std::string, std::vector<double>> perReader;
    // Each set reader is replaced by a wrapper that records the thread's CPU time per call. This
    // must happen before `env` is moved into the monitor at 383, or the monitor would hold the
    // unwrapped readers.
    auto timed = [&perReader](const char* name, auto& reader) {
        if (!reader) return;
        // The init-capture copies the original reader before the assignment, so the wrapper calls
        // the old function rather than itself.
        reader = [&perReader, name, inner = reader]() {
            const double before = bench::threadCpuMs();
            auto result = inner();
            perReader[name].push_back(bench::threadCpuMs() - before);
            return result;
        };
    };
    timed("cpu", r.cpu);
    timed("memory", r.memory);
    timed("ownCPU", r.ownCPU);
    timed("network", r.network);
    timed("gpu", r.gpu);
    timed("diskIO", r.diskIO);
    timed("pressure", r.pressure);
    timed("thermal", r.thermalState);
    timed("lowPower", r.lowPowerMode);
    timed("power", r.power);
    timed("battery", r.battery);
    timed("storage", r.storage);

    // `r` refers into `env`, so after this move it is not used again. `perReader` is declared
    // earlier and so outlives the monitor and its wrappers.
    MacMonitor monitor(std::move(env));
    std::vector<double> times, cpuTimes;
    times.reserve(size_t(ticks));
    for (int i = 0; i < ticks; ++i) {
        QElapsedTimer timer;
        const double cpuBefore = bench::threadCpuMs();
        timer.start();
        monitor.tick();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(bench::threadCpuMs() - cpuBefore);
        // The event loop waits at most the time left, and at least 1 ms, and repeats until the
        // deadline passes. With an interval of 0, a single pass runs.
        QDeadlineTimer pause(intervalMs);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, std::max<qint64>(1, pause.remainingTime()));
        } while (!pause.hasExpired());
    }
    std::printf("ticks %d, interval %d ms\n", ticks, intervalMs);
    // Nearest-rank percentile: for 300 ticks, p90 takes sorted index 0.9·299+0.5 = 269.6,
    // truncated to 269.
    std::printf("tick on the UI thread: median %.3f ms, p90 %.3f ms, max %.3f ms\n", bench::median(times),
                bench::percentile(times, 0.9), *std::max_element(times.begin(), times.end()));
    std::printf("UI thread's CPU time per tick: median %.3f ms, p90 %.3f ms\n", bench::median(cpuTimes),
                bench::percentile(cpuTimes, 0.9));
    // The first tick is shown on its own, and it is also counted in the median and p90 above.
    std::printf("first tick %.3f ms\n", times.front());
    std::printf("CPU time per call inside the ticks (median, mean):\n");
    // The map orders rows by reader name. A reader has an entry only once it has been called, so
    // `t.size()` is never 0 in the mean.
    for (const auto& [name, t] : perReader) {
        double sum = 0;
        for (double v : t) sum += v;
        std::printf("  %-9s %.3f ms  %.3f ms  (%zu calls)\n", name.c_str(), bench::median(t), sum / double(t.size()), t.size());
    }
    return 0;
}

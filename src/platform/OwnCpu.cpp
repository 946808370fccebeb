#include "platform/OwnCpu.h"

#include <cmath>
#include <ctime>

namespace platform {
namespace {

std::optional<double> clockSeconds(clockid_t id)
{
    timespec ts{};
    if (::clock_gettime(id, &ts) != 0) return std::nullopt;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

}  // namespace

OwnCpuMeter::OwnCpuMeter()
    : OwnCpuMeter(Hooks{[] { return clockSeconds(CLOCK_PROCESS_CPUTIME_ID); },
                        [] { return clockSeconds(CLOCK_MONOTONIC).value_or(0); }})
{
}

OwnCpuMeter::OwnCpuMeter(Hooks hooks) : hooks_(std::move(hooks)) {}

double OwnCpuMeter::sample()
{
    const std::optional<double> cpu = hooks_.processCpuSeconds();
    const double now = hooks_.monotonicSeconds();
    const std::optional<double> before = previousCpu_;
    const double then = previousTime_;
    previousCpu_ = cpu;
    previousTime_ = now;
    if (!cpu || !before) return 0;
    const double elapsed = now - then;
    const double used = *cpu - *before;
    if (!(elapsed > 0) || !(used >= 0)) return 0;
    const double share = used / elapsed;
    return std::isfinite(share) ? share : 0;
}

}  // namespace platform

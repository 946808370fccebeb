#pragma once

#include <functional>
#include <optional>

namespace platform {

// The program's own CPU use in cores (1.0 = one core fully busy) over the time since the previous
// sample: the process's CPU time divided by the monotonic time that passed. The first sample, a
// failed read and an interval without time give 0.
class OwnCpuMeter {
public:
    struct Hooks {
        std::function<std::optional<double>()> processCpuSeconds;  // CPU time of every thread so far
        std::function<double()> monotonicSeconds;
    };

    OwnCpuMeter();
    explicit OwnCpuMeter(Hooks hooks);

    double sample();

private:
    Hooks hooks_;
    std::optional<double> previousCpu_;
    double previousTime_ = 0;
};

}  // namespace platform

#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace linuxsys::gpuload {
class Counters;
}

// Load of the busiest GPU, every value from that one GPU. Fractions are clamped to 0…1; the optional
// ones are absent when the driver does not report them.
struct GPUReading {
    double utilization = 0;
    std::optional<double> renderer;
    std::optional<double> tiler;
    std::optional<uint64_t> memoryInUse;  // bytes

    bool operator==(const GPUReading&) const = default;

    // The busiest card that reports its load; nothing when none does. Cards whose load needs the
    // previous read (Intel) or NVIDIA's library count only with `counters`.
    static std::optional<GPUReading> read(const platform::SysFs& fs, linuxsys::gpuload::Counters* counters = nullptr);
};

// The GPU's identity, read once per run.
struct GPUInfo {
    std::optional<QString> model;
    std::optional<int64_t> coreCount;

    bool operator==(const GPUInfo&) const = default;

    // Each field from the first card whose load is measured that has it.
    static GPUInfo read(const platform::SysFs& fs, linuxsys::gpuload::Counters* counters = nullptr);
};

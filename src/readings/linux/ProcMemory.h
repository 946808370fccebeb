#pragma once

#include "platform/KeptFile.h"
#include "readings/MemoryReading.h"

#include <string_view>
#include <vector>

namespace linuxsys {

// /proc/meminfo, the zram devices' mm_stat, /proc/self/status and /proc/loadavg, kept open.
class ProcMemory : public MemoryReader::Source {
public:
    explicit ProcMemory(platform::SysFs fs);

    std::optional<MemoryCounters> counters() override;
    std::optional<uint64_t> compressedDevices() override;
    uint64_t ownFootprint() override;
    std::vector<double> loadAverage() override;

    // The counters of a /proc/meminfo text.
    static MemoryCounters parseMeminfo(std::string_view text);

private:
    platform::SysFs fs_;
    platform::KeptFolder blocks_;
    platform::KeptFile meminfo_;
    platform::KeptFile status_;
    platform::KeptFile loadavg_;
    std::vector<platform::DirEntry> blockListed_;  // the list `zram_` was made from
    std::vector<platform::KeptFile> zram_;         // each zram device's mm_stat
};

}  // namespace linuxsys

#pragma once

#include "platform/KeptFile.h"
#include "readings/CPUSampler.h"

namespace linuxsys {

// The per-core lines of /proc/stat: user = user, nice = nice, system = system + irq + softirq + steal,
// idle = idle + iowait. The file is kept open and read afresh each time.
class ProcStatTicks : public CPUSampler::Source {
public:
    explicit ProcStatTicks(const platform::SysFs& fs);

    std::optional<std::vector<CPUSampler::Ticks>> ticks() override;

private:
    platform::KeptFile stat_;
};

}  // namespace linuxsys

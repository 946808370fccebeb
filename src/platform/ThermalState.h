#pragma once

#include "platform/Clock.h"
#include "platform/SysFs.h"

#include <functional>
#include <memory>

namespace platform {

// The system thermal state: 0 nominal, 1 fair, 2 serious, 3 critical.
//
// Linux has no such single value, so it is derived from the thermal zones under /sys/class/thermal.
// Each zone (skipped when its `mode` is "disabled" or its `temp` cannot be read) is compared with its
// own trip points (`trip_point_N_type` / `trip_point_N_temp`, millidegrees; trips at or below 0 are
// unset and ignored):
//   at or above a "critical" or "hot" trip  → 3 (the kernel is about to act drastically);
//   at or above a "passive" trip            → 2 (the CPU is being throttled);
//   at or above an "active" trip            → 1 (fans are being driven);
//   otherwise                                → 0.
// The machine's state is the highest over all zones; 0 when there are no zones or no trips.
int readThermalState(const SysFs& fs);

// The thermal state as a value that is cheap to ask for on the UI thread. Some zones are read by
// firmware methods that may take long, so the zones are read elsewhere (through `post`); `current`
// answers with the latest completed read and starts the next one unless one is still running. Once a
// read found no zone, the next starts `absentFolderRecheck` seconds later.
class ThermalStateSource {
public:
    using Post = std::function<void(std::function<void()>)>;

    ThermalStateSource(SysFs fs, Post post, const Clock& clock = Clock::system());

    int current();

private:
    struct State;
    std::shared_ptr<State> state_;
    Post post_;

    void refresh();
};

}  // namespace platform

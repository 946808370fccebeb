#pragma once

#include "platform/Clock.h"
#include "platform/SysFs.h"
#include "readings/linux/Nvml.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace linuxsys::gpuload {

// What a card's load needs between two reads and beyond the card's own files: Intel cards publish
// only how long their render engine has idled, so their load comes from the change since the previous
// read; NVIDIA cards answer through NVIDIA's library. One owner calls it; not thread-safe.
class Counters {
public:
    explicit Counters(const platform::Clock& clock = platform::Clock::system(),
                      std::shared_ptr<Nvml> nvml = std::make_shared<Nvml>());

    // An Intel card's (i915 or xe) load since the previous read: 1 − Δidle ÷ Δt, clamped. Nothing for
    // other cards, and nothing on the first read (which only primes the counter).
    std::optional<double> intelLoad(const platform::SysFs& fs, const std::string& card);

    struct NvidiaCard {
        std::string pciAddress;
        Nvml::Stats stats;
    };
    // Cards bound to NVIDIA's driver, in address order; a runtime-suspended one counts as idle and is
    // not asked (asking would wake it).
    std::vector<NvidiaCard> nvidiaCards(const platform::SysFs& fs);
    // The model of the first NVIDIA card that is awake.
    std::optional<QString> nvidiaModel(const platform::SysFs& fs);

private:
    struct Sample {
        std::optional<uint64_t> idleMs;  // absent while the card sleeps
        double at = 0;
        std::optional<double> load;
    };

    const platform::Clock& clock_;
    std::shared_ptr<Nvml> nvml_;
    std::map<std::string, Sample> previous_;
};

// The render engine's cumulative idle time in milliseconds as i915 (RC6 residency) or xe (GT idle
// residency) publishes it; absent for cards of other drivers.
std::optional<std::string> intelIdleFile(const platform::SysFs& fs, const std::string& card);

// Whether the device's runtime power state is (going to) suspended; reading that state wakes nothing.
bool runtimeSuspended(const platform::SysFs& fs, const std::string& device);

}  // namespace linuxsys::gpuload

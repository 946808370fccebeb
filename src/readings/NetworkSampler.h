#pragma once

#include "platform/Clock.h"
#include "platform/SysFs.h"
#include "readings/InterfaceCounterTracker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Link-layer rates over the interval between two samples, bytes per second, in two buckets: Wi‑Fi
// (wired Ethernet included) and cellular. The totals are received plus sent bytes since the
// sampler was made.
struct NetworkReading {
    double wifiDown = 0;
    double wifiUp = 0;
    double cellularDown = 0;
    double cellularUp = 0;
    uint64_t wifiTotal = 0;
    uint64_t cellularTotal = 0;

    bool operator==(const NetworkReading&) const = default;
};

// Turns the interfaces' byte counters into rates; the first sample only primes it.
class NetworkSampler {
public:
    // Where the counters come from.
    class Source {
    public:
        virtual ~Source() = default;
        // Counters of every counted interface; nothing when the interface list cannot be read.
        virtual std::optional<InterfaceCounterMap> counters() = 0;
    };

    NetworkSampler(std::unique_ptr<Source> source, const platform::Clock& clock);
    // The interfaces of the kernel under `fs`.
    explicit NetworkSampler(const platform::SysFs& fs, const platform::Clock& clock = platform::Clock::system());

    // Counters of every counted interface under `fs`; nothing when the interface list cannot be read.
    static std::optional<InterfaceCounterMap> readCounters(const platform::SysFs& fs);
    // The bucket an interface counts in, from what the kernel says of it; nothing for interfaces that
    // are not counted (loopback, bridges, virtual pairs, tunnels and the like).
    static std::optional<InterfaceBucket> interfaceBucket(const platform::SysFs& fs, const std::string& name);

    // Rates since the previous sample; nothing on the first one, when the counters cannot be read
    // (state unchanged) or when no time has passed.
    std::optional<NetworkReading> sample();

    const InterfaceCounterTracker& tracker() const { return tracker_; }
    std::optional<double> previousTime() const { return previousTime_; }
    uint64_t wifiTotal() const { return wifiTotal_; }
    uint64_t cellularTotal() const { return cellularTotal_; }

private:
    std::unique_ptr<Source> source_;
    const platform::Clock& clock_;
    InterfaceCounterTracker tracker_;
    std::optional<double> previousTime_;  // monotonic seconds
    uint64_t wifiTotal_ = 0;
    uint64_t cellularTotal_ = 0;
};

#pragma once

#include <cstdint>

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

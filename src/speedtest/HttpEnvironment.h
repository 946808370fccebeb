#pragma once

#include "net/BootClock.h"
#include "net/HttpSession.h"
#include "net/MeteredGate.h"

#include <memory>

namespace speedtest {

// What the speed test's HTTP sessions are built with; tests swap in a loopback set-up and a clock.
struct HttpEnvironment {
    std::shared_ptr<const net::HttpTestConfig> test;
    std::shared_ptr<net::MeteredGate> gate = net::MeteredGate::shared();
    const net::BootClock* clock = &net::BootClock::system();

    net::HttpSessionConfig sessionConfig(bool allowsExpensive) const
    {
        net::HttpSessionConfig c;
        c.allowsExpensive = allowsExpensive;
        c.gate = gate;
        c.test = test;
        return c;
    }
};

}  // namespace speedtest

#include "platform/Clock.h"

#include <chrono>

namespace platform {

const Clock& Clock::system()
{
    static const SystemClock clock;
    return clock;
}

Date SystemClock::now() const
{
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    return Date::fromUnix(double(us) / 1e6);
}

double SystemClock::monotonic() const
{
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    return double(ns) / 1e9;
}

}  // namespace platform

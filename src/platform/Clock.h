#pragma once

#include "platform/Date.h"

namespace platform {

// Wall time for records and a monotonic time for rates; both injectable so tests can step them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    // Seconds on a clock that never goes back; only differences mean anything.
    virtual double monotonic() const = 0;

    static const Clock& system();
};

class SystemClock final : public Clock {
public:
    Date now() const override;
    double monotonic() const override;
};

}  // namespace platform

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

class FakeClock final : public Clock {
public:
    explicit FakeClock(Date start = Date{700000000.0}, double monotonicStart = 1000.0)
        : wall_(start), mono_(monotonicStart) {}
    Date now() const override { return wall_; }
    double monotonic() const override { return mono_; }

    // Moves both clocks forward together, as real time does.
    void advance(double s) { wall_ += s; mono_ += s; }
    void setNow(Date d) { wall_ = d; }
    void setMonotonic(double s) { mono_ = s; }

private:
    Date wall_;
    double mono_;
};

}  // namespace platform

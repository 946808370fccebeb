#pragma once

#include "platform/Clock.h"

namespace platform {

// A clock that stands still until a test moves it.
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

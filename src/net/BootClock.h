#pragma once

#include <atomic>
#include <cstdint>

namespace net {

// Nanoseconds on CLOCK_BOOTTIME: it never goes back and keeps counting while the machine sleeps,
// so a test that spans a suspend sees the time that really passed.
std::int64_t bootNanoseconds();

// The clock every speed-test duration is read from; tests hand in a fake one.
class BootClock {
public:
    virtual ~BootClock() = default;
    virtual std::int64_t now() const { return bootNanoseconds(); }

    static const BootClock& system();

    // Elapsed time as seconds and as milliseconds, keeping the fraction.
    static double seconds(std::int64_t from, std::int64_t to) { return double(to - from) / 1e9; }
    static double milliseconds(std::int64_t from, std::int64_t to) { return double(to - from) / 1e6; }
};

class FakeBootClock final : public BootClock {
public:
    explicit FakeBootClock(std::int64_t start = 5'000'000'000) : now_(start) {}
    std::int64_t now() const override { return now_.load(); }
    void advance(double seconds) { now_ += std::int64_t(seconds * 1e9); }

private:
    std::atomic<std::int64_t> now_;
};

}  // namespace net

#include "net/BootClock.h"

#include <time.h>

namespace net {

std::int64_t bootNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

const BootClock& BootClock::system()
{
    static const BootClock clock;
    return clock;
}

}  // namespace net

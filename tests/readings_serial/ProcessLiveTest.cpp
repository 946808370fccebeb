#include "readings/ProcessSampler.h"

#include "platform/Clock.h"
#include "testing/FakeClock.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A child process that keeps one core busy under a name of its own until it is killed.
class BusyChild {
public:
    BusyChild()
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_NAME, "kestrova-spin", 0, 0, 0);
            char one = 1;
            (void)!::write(ready[1], &one, 1);
            volatile unsigned long n = 0;
            for (;;) n = n + 1;
        }
        ::close(ready[1]);
        char byte = 0;
        if (pid_ > 0 && ::read(ready[0], &byte, 1) != 1) pid_ = -1;
        ::close(ready[0]);
    }
    ~BusyChild()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// The child's own CPU time in seconds, from its stat line (utime and stime follow the name's ')').
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace

TEST(ProcessSamplerLive, BusyChildUsesOneCore)
{
    BusyChild child;
    ASSERT_GT(child.pid(), 0);
    // The sampler's interval is one second on its own clock, so its share is the CPU time it saw the
    // child use, whatever else runs on the machine; that time lies between what the child used
    // between the inner and the outer bounds of the two samples.
    platform::FakeClock clock;
    ProcessSampler sampler(platform::SysFs::system(), clock);
    const double firstBefore = cpuSeconds(child.pid());
    ASSERT_FALSE(sampler.sample().has_value());
    const double firstAfter = cpuSeconds(child.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    clock.advance(1.0);
    const double secondBefore = cpuSeconds(child.pid());
    auto groups = sampler.sample();
    const double secondAfter = cpuSeconds(child.pid());
    ASSERT_TRUE(groups.has_value());

    const ProcessUsage* own = nullptr;
    const ChildProcess* spin = nullptr;
    for (const auto& g : *groups) {
        if (isOwnProcess(g)) own = &g;
        // The child renamed itself, but groups go by the executable, so it shares this program's.
        for (const auto& c : g.children)
            if (c.id == child.pid()) spin = &c;
    }
    ASSERT_NE(own, nullptr);
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE(std::any_of(own->children.begin(), own->children.end(), [&](const ChildProcess& c) { return &c == spin; }));
    const double tick = 1.0 / double(::sysconf(_SC_CLK_TCK));
    EXPECT_GE(spin->cpu, secondBefore - firstAfter - tick);
    EXPECT_LE(spin->cpu, secondAfter - firstBefore + tick);
    EXPECT_GT(sampler.readableRatio(), 0.0);
}

#include "readings/ProcessSampler.h"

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
    ProcessSampler sampler;
    ASSERT_FALSE(sampler.sample().has_value());
    const double before = cpuSeconds(child.pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto groups = sampler.sample();
    const double used = cpuSeconds(child.pid()) - before;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(groups.has_value());

    const ProcessUsage* spin = nullptr;
    const ProcessUsage* own = nullptr;
    for (const auto& g : *groups) {
        if (g.id == QStringLiteral("pid:kestrova-spin")) spin = &g;
        if (isOwnProcess(g)) own = &g;
    }
    ASSERT_NE(spin, nullptr);
    // On a busy machine the child gets less than a core: compare with the share it really had.
    EXPECT_NEAR(spin->cpu, used / elapsed, 0.2);
    EXPECT_LE(spin->cpu, 1.3);
    EXPECT_FALSE(isOwnProcess(*spin));
    EXPECT_NE(own, nullptr);
    EXPECT_GT(sampler.readableRatio(), 0.0);
}

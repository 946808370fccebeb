#include "readings/linux/ProcTable.h"

#include "TestEnvironment.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testenv::writeFile;

namespace {

std::string statText(int pid, uint64_t utime, int threads)
{
    return std::to_string(pid) + " (worker) S 1 " + std::to_string(pid) + " " + std::to_string(pid) +
           " 0 -1 4194560 5000 0 12 0 " + std::to_string(utime) + " 20 0 0 20 0 " + std::to_string(threads) +
           " 0 4000 300000000 12500 18446744073709551615 1 1 0 0 0 0 0 4096 1256 0 0 0 17 1 0 0 0 0 0\n";
}

// A /proc of ordinary files, rewritten in place as the kernel's are the same files between reads.
class QuietTree {
public:
    explicit QuietTree(const std::string& name) : root_(fs::path(testenv::scratchDir().toStdString()) / name)
    {
        fs::remove_all(root_);
        writeFile(root_ / "proc" / "meminfo", "MemTotal: 16000000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
    }
    void process(int pid, const std::string& stat)
    {
        writeFile(dir(pid) / "stat", stat);
        writeFile(dir(pid) / "statm", "72500 3000 1000 50 0 10000 0\n");
    }
    // The pid handed out last, and the program's own pid as /proc/self: the tree is this namespace's.
    void newest(int pid, bool ownNamespace = true)
    {
        writeFile(root_ / "proc" / "loadavg", "0.10 0.20 0.30 1/120 " + std::to_string(pid) + "\n");
        fs::remove(root_ / "proc" / "self");
        fs::create_directory_symlink(std::to_string(ownNamespace ? ::getpid() : ::getpid() + 1), root_ / "proc" / "self");
    }
    platform::SysFs tree() const { return platform::SysFs(root_.string()); }

private:
    fs::path dir(int pid) const { return root_ / "proc" / std::to_string(pid); }
    fs::path root_;
};

std::optional<uint64_t> ticks(linuxsys::ProcTable& table, int pid)
{
    auto stat = table.stat(pid);
    return stat ? std::optional<uint64_t>(stat->cpuTicks) : std::nullopt;
}

}  // namespace

// A process none of whose threads ran since its stat was read keeps that stat; anything else is
// read. The fixture changes the stat alone to tell a read from a reuse, which the kernel never does.
TEST(ProcTableQuiet, StatReadAgainUnlessTheProcessStoodStill)
{
    struct Case {
        const char* name;
        std::optional<uint64_t> before, after;  // the process's run time, ns
        bool readAgain;
    };
    const Case cases[] = {
        {"stood still", 5'000'000, 5'000'000, false},
        {"ran", 5'000'000, 5'000'100, true},
        {"clock unanswered", std::nullopt, std::nullopt, true},
        {"clock lost", 5'000'000, std::nullopt, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuietTree tree("proc-quiet-" + std::to_string(n++));
        constexpr int pid = 700;
        tree.process(pid, statText(pid, 40, 3));
        linuxsys::ProcTable table(tree.tree());
        std::optional<uint64_t> runTime = c.before;
        table.setRunClock([&](int32_t asked) { return asked == pid ? runTime : std::nullopt; });
        table.processIds();
        EXPECT_EQ(ticks(table, pid), 60u);

        tree.process(pid, statText(pid, 90, 3));
        runTime = c.after;
        table.processIds();
        EXPECT_EQ(ticks(table, pid), c.readAgain ? 110u : 60u);
        // The memory figure rides along with the stat it was read by.
        EXPECT_EQ(table.footprint(pid), 2000u * uint64_t(::sysconf(_SC_PAGESIZE)));
    }
}

// /proc is listed again only once a pid was handed out since the last listing.
TEST(ProcTableQuiet, ListedAgainOnlyAfterANewPid)
{
    QuietTree tree("proc-quiet-listing");
    tree.process(100, statText(100, 1, 1));
    tree.process(200, statText(200, 1, 3));
    tree.newest(200);
    linuxsys::ProcTable table(tree.tree());
    EXPECT_EQ(table.processIds(), (std::vector<int32_t>{100, 200}));
    for (int32_t pid : {100, 200}) ASSERT_TRUE(table.stat(pid));

    // A folder appearing without a pid handed out is no process /proc would show.
    tree.process(300, statText(300, 1, 1));
    EXPECT_EQ(table.processIds(), (std::vector<int32_t>{100, 200}));
    tree.newest(300);
    EXPECT_EQ(table.processIds(), (std::vector<int32_t>{100, 200, 300}));
}

TEST(ProcTableQuiet, ListedEachTimeWhereNoNewestPidCanBeTrusted)
{
    struct Case {
        const char* name;
        void (*prepare)(QuietTree&);
    };
    const Case cases[] = {
        {"no loadavg", [](QuietTree&) {}},
        {"another namespace's /proc", [](QuietTree& t) { t.newest(200, false); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuietTree tree("proc-quiet-listed-" + std::to_string(n++));
        tree.process(100, statText(100, 1, 1));
        c.prepare(tree);
        linuxsys::ProcTable table(tree.tree());
        EXPECT_EQ(table.processIds(), (std::vector<int32_t>{100}));
        ASSERT_TRUE(table.stat(100));
        tree.process(300, statText(300, 1, 1));
        EXPECT_EQ(table.processIds(), (std::vector<int32_t>{100, 300}));
    }
}

// On the real /proc a process that ended between two samples is in neither the pids nor the reads of
// the second, whether /proc was listed again or not.
TEST(ProcTableQuiet, EndedProcessLeavesTheList)
{
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) ::pause();
    }
    linuxsys::ProcTable table(platform::SysFs::system());
    for (int sample = 0; sample < 2; ++sample) {
        auto pids = table.processIds();
        ASSERT_TRUE(std::binary_search(pids.begin(), pids.end(), child));
        for (int32_t pid : pids) table.stat(pid);
        ASSERT_TRUE(table.stat(child));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    auto pids = table.processIds();
    EXPECT_FALSE(std::binary_search(pids.begin(), pids.end(), child));
    EXPECT_FALSE(table.stat(child));
}

namespace {

// Half a second of CPU on this thread.
void spinHalfASecond()
{
    timespec start{}, now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    volatile uint64_t spin = 0;
    do {
        for (int i = 0; i < 100000; ++i) spin = spin + 1;
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < 500);
}

}  // namespace

// On the real /proc a process that slept through two samples and then ran shows the time it ran,
// also when the thread that ran is not the one the process started with.
TEST(ProcTableQuiet, SleeperThatRunsShowsItsTime)
{
    for (bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "another thread ran" : "its first thread ran");
        int wake[2];
        int done[2];
        ASSERT_EQ(::pipe(wake), 0);
        ASSERT_EQ(::pipe(done), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto runOnCue = [&] {
                char c = 0;
                if (::read(wake[0], &c, 1) != 1) ::_exit(1);
                spinHalfASecond();
                if (::write(done[1], &c, 1) != 1) ::_exit(1);
            };
            if (otherThread) {
                std::thread worker([&] {
                    runOnCue();
                    for (;;) ::pause();
                });
                for (;;) ::pause();
            }
            runOnCue();
            for (;;) ::pause();
        }
        linuxsys::ProcTable table(platform::SysFs::system());
        auto sampleChild = [&] {
            table.processIds();
            return ticks(table, child);
        };
        // Sampled while it sleeps, so that the last of these is most likely a reuse; its start-up may
        // still be running at the first.
        std::optional<uint64_t> before;
        for (int sample = 0; sample < 3; ++sample) before = sampleChild();
        ASSERT_TRUE(before);

        char c = 1;
        ASSERT_EQ(::write(wake[1], &c, 1), 1);
        ASSERT_EQ(::read(done[0], &c, 1), 1);
        auto after = sampleChild();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        for (int fd : {wake[0], wake[1], done[0], done[1]}) ::close(fd);
        ASSERT_TRUE(after);
        const uint64_t ticksPerSecond = uint64_t(::sysconf(_SC_CLK_TCK));
        EXPECT_GE(*after - *before, ticksPerSecond * 4 / 10);
    }
}

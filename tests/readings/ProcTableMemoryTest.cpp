#include "readings/linux/ProcTable.h"

#include "TestEnvironment.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testenv::writeFile;

namespace {

// The counters of /proc/<pid>/stat that tell whether a process's memory may have moved.
struct Counters {
    uint64_t utime = 40;
    uint64_t stime = 20;
    uint64_t minflt = 5000;
    uint64_t majflt = 12;
    uint64_t vsize = 300000000;
    uint64_t rss = 12500;
};

std::string statText(int pid, const Counters& c, char state = 'S')
{
    return std::to_string(pid) + " (worker) " + state + " 1 " + std::to_string(pid) + " " + std::to_string(pid) +
           " 0 -1 4194560 " + std::to_string(c.minflt) + " 0 " + std::to_string(c.majflt) + " 0 " +
           std::to_string(c.utime) + " " + std::to_string(c.stime) + " 0 0 20 0 3 0 4000 " + std::to_string(c.vsize) +
           " " + std::to_string(c.rss) + " 18446744073709551615 1 1 0 0 0 0 0 4096 1256 0 0 0 17 1 0 0 0 0 0\n";
}

// statm with `anonymousPages` resident pages of its own beside 1000 shared ones.
std::string statmText(uint64_t anonymousPages) { return "72500 " + std::to_string(anonymousPages + 1000) + " 1000 50 0 10000 0\n"; }

class MemoryTree {
public:
    explicit MemoryTree(const std::string& name) : root_(fs::path(testenv::scratchDir().toStdString()) / name)
    {
        fs::remove_all(root_);
        writeFile(root_ / "proc" / "meminfo", "MemTotal: 16000000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
    }
    // Rewritten in place, as the kernel's files are the same files from one read to the next.
    void write(const Counters& c, uint64_t anonymousPages, char state = 'S')
    {
        write(statText(pid, c, state), anonymousPages);
    }
    void write(const std::string& stat, uint64_t anonymousPages)
    {
        writeFile(dir() / "stat", stat);
        writeFile(dir() / "statm", statmText(anonymousPages));
    }
    std::optional<uint64_t> sample(linuxsys::ProcTable& table)
    {
        table.processIds();
        if (!table.stat(pid)) return std::nullopt;
        return table.footprint(pid);
    }
    platform::SysFs tree() const { return platform::SysFs(root_.string()); }

    static constexpr int pid = 500;  // a multiple of ten: its first figure is counted from zero

private:
    fs::path dir() const { return root_ / "proc" / std::to_string(pid); }
    fs::path root_;
};

constexpr uint64_t page = 4096;

}  // namespace

// The figure of a process is read again whenever any counter that follows its memory moved; the
// fixture changes statm alone to tell a read from a reuse, which the kernel never does.
TEST(ProcTableMemory, ReadAgainWhenAnyCounterMoves)
{
    if (::sysconf(_SC_PAGESIZE) != page) GTEST_SKIP() << "statm counts pages of another size";
    struct Case {
        const char* name;
        void (*move)(Counters&);
        char state;
        bool readAgain;
    };
    const Case cases[] = {
        {"nothing moved", [](Counters&) {}, 'S', false},
        {"state alone", [](Counters&) {}, 'R', false},
        // Run time alone: a process that faulted in no page and freed none holds what it held.
        {"user time", [](Counters& c) { c.utime += 1; }, 'S', false},
        {"system time", [](Counters& c) { c.stime += 1; }, 'S', false},
        {"minor faults", [](Counters& c) { c.minflt += 1; }, 'S', true},
        {"major faults", [](Counters& c) { c.majflt += 1; }, 'S', true},
        {"virtual size", [](Counters& c) { c.vsize += page; }, 'S', true},
        {"resident pages", [](Counters& c) { c.rss -= 1; }, 'S', true},
        // One counter moved one way and another the other: the sum of the counters is no test.
        {"opposite moves", [](Counters& c) { c.rss += 1; c.minflt -= 1; }, 'S', true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTree tree("proc-memory-" + std::to_string(n++));
        Counters counters;
        tree.write(counters, 2000);
        linuxsys::ProcTable table(tree.tree());
        EXPECT_EQ(tree.sample(table), 2000 * page);

        c.move(counters);
        tree.write(counters, 3000, c.state);
        EXPECT_EQ(tree.sample(table), (c.readAgain ? 3000 : 2000) * page);
    }
}

TEST(ProcTableMemory, ReadAgainAtLeastEveryTenthSample)
{
    if (::sysconf(_SC_PAGESIZE) != page) GTEST_SKIP() << "statm counts pages of another size";
    MemoryTree tree("proc-memory-reread");
    const Counters counters;
    tree.write(counters, 2000);
    linuxsys::ProcTable table(tree.tree());
    EXPECT_EQ(tree.sample(table), 2000 * page);
    tree.write(counters, 3000);
    for (int i = 1; i < linuxsys::ProcTable::memoryRereadEvery; ++i) EXPECT_EQ(tree.sample(table), 2000 * page) << i;
    EXPECT_EQ(tree.sample(table), 3000 * page);
}

// A stat that can't be read or lacks the counters gives no ground to reuse a figure.
TEST(ProcTableMemory, ShortOrMissingStatReadsMemory)
{
    if (::sysconf(_SC_PAGESIZE) != page) GTEST_SKIP() << "statm counts pages of another size";
    MemoryTree tree("proc-memory-short");
    const Counters counters;
    tree.write(counters, 2000);
    linuxsys::ProcTable table(tree.tree());
    EXPECT_EQ(tree.sample(table), 2000 * page);

    // Cut after the start time: still a stat, but without the size and resident counts.
    std::string full = statText(MemoryTree::pid, counters);
    tree.write(full.substr(0, full.find(" 300000000")) + "\n", 3000);
    EXPECT_EQ(tree.sample(table), 3000 * page);
    tree.write(counters, 3000);
    EXPECT_EQ(tree.sample(table), 3000 * page);

    // Without a fresh stat in this listing the counters read before tell nothing.
    tree.write(counters, 4000);
    table.processIds();
    EXPECT_EQ(table.footprint(MemoryTree::pid), 4000 * page);
}

// With fewer open files allowed than the processes need, every stat is kept before any memory file:
// the stat is read at every sample, the memory file only when the stat says so.
TEST(ProcTableMemory, StatFilesAreKeptBeforeMemoryFiles)
{
    const fs::path root = fs::path(testenv::scratchDir().toStdString()) / "proc-memory-budget";
    fs::remove_all(root);
    writeFile(root / "proc" / "meminfo", "SwapTotal: 0 kB\nSwapFree: 0 kB\n");
    constexpr int processes = 30;
    for (int pid = 100; pid < 100 + processes; ++pid) {
        writeFile(root / "proc" / std::to_string(pid) / "stat", statText(pid, Counters{}));
        writeFile(root / "proc" / std::to_string(pid) / "statm", statmText(2000));
    }
    auto openFiles = [&](const std::string& name) {
        int n = 0;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string target = fs::read_symlink(fd.path(), ec).string();
            if (!ec && target.starts_with(root.string()) && target.ends_with("/" + name)) ++n;
        }
        return n;
    };
    int highest = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) highest = std::max(highest, std::stoi(fd.path().filename()));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = rlim_t(highest + 1 + 2 * 20);  // half of it, the budget, is 20 files at least
    if (lowered.rlim_cur > saved.rlim_max) GTEST_SKIP() << "the file limit is too low to lower";
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const size_t budget = linuxsys::procfs::keptFileBudget();
    {
        linuxsys::ProcTable table{platform::SysFs(root.string())};
        for (int round = 0; round < 2; ++round) {
            for (int32_t pid : table.processIds()) {
                ASSERT_TRUE(table.stat(pid));
                EXPECT_EQ(table.footprint(pid), 2000 * page);
            }
        }
        ::setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_EQ(size_t(openFiles("stat")), std::min<size_t>(budget, processes));
        EXPECT_EQ(size_t(openFiles("statm")), budget > processes ? std::min<size_t>(budget - processes, processes) : 0u);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(openFiles("stat") + openFiles("statm"), 0);
}

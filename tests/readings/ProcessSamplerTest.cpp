/*
 * Drives ProcessSampler over /proc trees on disk, either fixtures or files each test writes, with
 * a FakeClock deciding elapsed time so CPU shares come out exact. Most tests sample twice: the
 * first call gives no groups, the second gives groups whose CPU is the ticks spent between the two
 * readings over the clock's interval, and finalize then fills group and member names. Snapshots
 * lets one sampler see a different tree at each sample by repointing a symlink, while other tests
 * rewrite files in place between samples. The rest cover ranking, per-thread listing, desktop-unit
 * grouping and the bounds put on memory and thread counts.
 */
#include "readings/ProcessSampler.h"
#include "readings/linux/ProcTable.h"

#include "TestEnvironment.h"
#include "testing/FakeClock.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using testenv::writeFile;

namespace {

// A /proc tree whose contents tests swap between samples: the root is a link to one snapshot.
class Snapshots {
public:
    // The link sits in the scratch folder under the name given, so differently named tests don't
    // repoint each other's tree; nothing exists until show is called.
    explicit Snapshots(const char* name) : link_(fs::path(testenv::scratchDir().toStdString()) / name) {}
    // Removes only the link; the tree it pointed at stays where it is.
    ~Snapshots() { fs::remove(link_); }

    void show(const fs::path& tree)
    {
        // create_directory_symlink fails when the path already exists, so the old link goes first;
        // on the first call there is none and fs::remove just returns false.
        fs::remove(link_);
        fs::create_directory_symlink(tree, link_);
    }
    // Every SysFs made here reads through the link, so a sampler built once follows each later
    // show without being rebuilt.
    platform::SysFs tree() const { return platform::SysFs(link_.string()); }

private:
    fs::path link_;
};

fs::path fixture(const char* snapshot) { return fs::path(testenv::fixtures().toStdString()) / "processes" / snapshot; }

// Ticks go into utime with stime and both children's times at 0, so a process's CPU is its utime
// alone; fault counts, virtual size and resident size are 0 and the start time is 100 for every
// process.
std::string statLine(int pid, const std::string& name, uint64_t ticks, uint64_t threads = 1, char state = 'S')
{
    return std::to_string(pid) + " (" + name + ") " + state + " 1 1 1 0 -1 4194560 0 0 0 0 " + std::to_string(ticks) +
           " 0 0 0 20 0 " + std::to_string(threads) + " 0 100 0 0\n";
}

// A generated tree of processes, one name each, with given CPU ticks and resident kilobytes.
void writeProcesses(const fs::path& root, const std::vector<std::tuple<int, std::string, uint64_t, uint64_t>>& procs)
{
    // No statm is written, so memory comes from status: RssAnon plus a VmSwap of 0, making a
    // group's memory kb × 1024 bytes in the expectations below.
    for (const auto& [pid, name, ticks, kb] : procs) {
        fs::path dir = root / "proc" / std::to_string(pid);
        writeFile(dir / "stat", statLine(pid, name, ticks));
        writeFile(dir / "status", "Name:\t" + name + "\nRssAnon:\t" + std::to_string(kb) + " kB\nVmSwap:\t0 kB\n");
    }
}

// A sampler of the tree under `root` and the groups of its second sample, a second after its first.
struct SampledASecondApart {
    // Declared before sampler so that it is constructed first; the sampler is handed it in the
    // initializer list.
    platform::FakeClock clock;
    ProcessSampler sampler;
    std::optional<std::vector<ProcessUsage>> groups;

    // The 100 fits the figures these tests expect: 100 ticks over one clock second read as a CPU
    // share of 1.0.
    explicit SampledASecondApart(const fs::path& root) : sampler(platform::SysFs(root.string()), clock, 100)
    {
        sampler.sample();
        // Exactly one second, so a process's CPU in groups is its tick delta divided by 100.
        clock.advance(1.0);
        groups = sampler.sample();
    }
};

// A repeated id overwrites the earlier group, so callers compare the map's size with their row
// count; operator[] on the result inserts an empty ProcessUsage for a missing id.
std::map<QString, ProcessUsage> byId(const std::vector<ProcessUsage>& groups)
{
    std::map<QString, ProcessUsage> m;
    for (const auto& g : groups) m[g.id] = g;
    return m;
}

}  // namespace

TEST(ProcessSampler, SharesOverTheIntervalBetweenTwoSnapshots)
{
    Snapshots snaps("proc-two");
    snaps.show(fixture("first"));
    platform::FakeClock clock;
    ProcessSampler sampler(snaps.tree(), clock, 100);
    // With no earlier reading there is no interval to measure, so no groups come back.
    EXPECT_FALSE(sampler.sample().has_value());

    snaps.show(fixture("second"));
    // Two seconds between snapshots: a share is ticks spent over 200, so zsh's first member at 1.0
    // spent 200 ticks.
    clock.advance(2.0);
    auto groups = sampler.sample();
    ASSERT_TRUE(groups.has_value());
    // Kernel threads are in neither count; the pid whose stat is a folder is listed but unreadable.
    EXPECT_EQ(sampler.totalCount(), 13);
    EXPECT_EQ(sampler.readableCount(), 12);
    // The ratio is readable over total, 12 of 13.
    EXPECT_DOUBLE_EQ(sampler.readableRatio(), 12.0 / 13.0);

    struct Row {
        const char* id;
        double cpu;
        uint64_t memoryKB;
        int64_t processCount;
        bool isApp;
    };
    // Memory is listed in kB and compared in bytes; an app group's appPath equals its id, every
    // other group has none.
    const Row rows[] = {
        {"pid:init", 0.05, 2048, 1, false},
        {"pid:zsh", 1.25, 4000 + 96 + 3000, 2, false},
        {"pid:ab", 0.25, 100, 1, false},  // named after its executable, not "a) b"
        {"/opt/Outer.app", 0.6, 50000 + 80000, 2, true},
        {"pid:new-tool", 0.0, 20, 1, false},  // pid 400 now belongs to another process
        {"pid:fresh", 0.0, 30, 1, false},
        {"pid:helperd", 0.01, 10, 1, false},
        {"pid:editor", 0.0, 700, 1, false},
        {"pid:defunct", 0.0, 0, 1, false},
        {"pid:进程 960", 0.0, 1, 1, false},
    };
    auto got = byId(*groups);
    // The size check keeps an unexpected extra group from passing unnoticed.
    EXPECT_EQ(got.size(), std::size(rows));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        auto it = got.find(QString::fromUtf8(r.id));
        ASSERT_NE(it, got.end());
        EXPECT_NEAR(it->second.cpu, r.cpu, 1e-9);
        EXPECT_EQ(it->second.memory, r.memoryKB * 1024);
        EXPECT_EQ(it->second.processCount, r.processCount);
        EXPECT_EQ(it->second.appPath, r.isApp ? std::optional<QString>(it->second.id) : std::nullopt);
        // Names stay empty until finalize.
        EXPECT_TRUE(it->second.name.isEmpty());
    }
    // Members keep the order of the pid list.
    const auto& zsh = got[QStringLiteral("pid:zsh")];
    // The first member, pid 100, carries 1.0 of zsh's 1.25.
    ASSERT_EQ(zsh.children.size(), 2u);
    EXPECT_EQ(zsh.children[0].id, 100);
    EXPECT_DOUBLE_EQ(zsh.children[0].cpu, 1.0);
    EXPECT_EQ(zsh.children[1].id, 101);
}

TEST(ProcessSampler, FinalizeNamesGroupsAndMembers)
{
    Snapshots snaps("proc-names");
    snaps.show(fixture("first"));
    platform::FakeClock clock;
    ProcessSampler sampler(snaps.tree(), clock, 100);
    sampler.sample();
    snaps.show(fixture("second"));
    clock.advance(2.0);
    // finalize takes the second sample's groups and returns them named; byId keys the result.
    auto named = byId(sampler.finalize(*sampler.sample()));

    struct Row {
        const char* id;
        const char* name;
        std::vector<std::pair<const char*, int64_t>> members;  // name, thread count
    };
    // A member with no name the sampler could use is shown as 进程 and its pid, as for init and the
    // defunct member, while its group keeps a name; thread counts come from each member's stat.
    const Row rows[] = {
        {"pid:init", "init", {{"进程 1", 2}}},  // no readable executable
        {"pid:zsh", "zsh", {{"zsh", 1}, {"zsh", 1}}},
        {"pid:ab", "ab", {{"ab", 3}}},
        {"/opt/Outer.app", "Outer", {{"Inner", 12}, {"Outer", 30}}},
        {"pid:new-tool", "new-tool", {{"new-tool", 1}}},
        {"pid:helperd", "helperd", {{"helperd", 1}}},  // path from the first argument
        {"pid:editor", "editor", {{"editor", 1}}},     // " (deleted)" dropped
        {"pid:defunct", "defunct", {{"进程 950", 1}}},
        {"pid:进程 960", "进程 960", {{"进程 960", 1}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        // operator[] yields an empty group for a missing id, which then fails the name check
        // instead of crashing.
        const ProcessUsage& g = named[QString::fromUtf8(r.id)];
        EXPECT_EQ(g.name, QString::fromUtf8(r.name));
        ASSERT_EQ(g.children.size(), r.members.size());
        for (size_t i = 0; i < r.members.size(); ++i) {
            EXPECT_EQ(g.children[i].name, QString::fromUtf8(r.members[i].first));
            EXPECT_EQ(g.children[i].threadCount, r.members[i].second);
        }
    }
}

TEST(ProcessSampler, BundleGroupIsNamedWithoutItsExtension)
{
    // displayNameCache is static and outlives each test, so the entry is cleared first; a name
    // left by an earlier test in the same process would pass the final check without finalize
    // computing it.
    ProcessSampler::displayNameCache().remove(QStringLiteral("/srv/Notes.app"));
    Snapshots snaps("proc-bundle");
    fs::path root = fs::path(testenv::scratchDir().toStdString()) / "bundle";
    writeProcesses(root, {{10, "Notes", 0, 1}});
    // The target need not exist: the group id comes from the link's path alone, cut at the .app
    // folder above Contents/MacOS.
    fs::create_directory_symlink("/srv/Notes.app/Contents/MacOS/Notes", root / "proc/10/exe");
    snaps.show(root);
    platform::FakeClock clock;
    ProcessSampler sampler(snaps.tree(), clock, 100);
    sampler.sample();
    clock.advance(1);
    auto groups = sampler.finalize(*sampler.sample());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, QStringLiteral("/srv/Notes.app"));
    EXPECT_EQ(groups[0].name, QStringLiteral("Notes"));
    // finalize stores the name it derived, keyed by the bundle path.
    EXPECT_EQ(ProcessSampler::displayNameCache().value(QStringLiteral("/srv/Notes.app")), QStringLiteral("Notes"));
}

TEST(ProcessSampler, CPUTimeGoingBackOrNoElapsedTimeGivesZero)
{
    Snapshots snaps("proc-back");
    fs::path a = fs::path(testenv::scratchDir().toStdString()) / "back-a";
    fs::path b = fs::path(testenv::scratchDir().toStdString()) / "back-b";
    writeProcesses(a, {{10, "x", 500, 1}, {11, "y", 100, 1}});
    writeProcesses(b, {{10, "x", 400, 1}, {11, "y", 300, 1}});
    platform::FakeClock clock;
    snaps.show(a);
    ProcessSampler sampler(snaps.tree(), clock, 100);
    sampler.sample();
    snaps.show(b);
    auto frozen = byId(*sampler.sample());  // the clock has not moved
    // With no elapsed time the share is 0 rather than a division by zero.
    EXPECT_EQ(frozen[QStringLiteral("pid:y")].cpu, 0.0);
    clock.advance(1);
    snaps.show(a);
    // Showing a again sends y from 300 back to 100 ticks, a negative delta read as 0, while x
    // rises from 400 to 500 over one second, a share of 1.0.
    auto back = byId(*sampler.sample());
    EXPECT_EQ(back[QStringLiteral("pid:y")].cpu, 0.0);
    EXPECT_DOUBLE_EQ(back[QStringLiteral("pid:x")].cpu, 1.0);
}

TEST(ProcessSampler, EmptyProcGivesNoGroupsAndRatioZero)
{
    Snapshots snaps("proc-empty");
    fs::path root = fs::path(testenv::scratchDir().toStdString()) / "empty";
    fs::create_directories(root / "proc");
    snaps.show(root);
    platform::FakeClock clock;
    ProcessSampler sampler(snaps.tree(), clock, 100);
    sampler.sample();
    clock.advance(1);
    auto groups = sampler.sample();
    ASSERT_TRUE(groups.has_value());
    // An empty /proc still gives an empty list rather than no value.
    EXPECT_TRUE(groups->empty());
    EXPECT_EQ(sampler.totalCount(), 0);
    // Zero readable of zero listed gives a ratio of 0, not NaN.
    EXPECT_EQ(sampler.readableRatio(), 0.0);
}

TEST(ProcessSampler, RankingKeepsEightByCPUAndEightByMemory)
{
    // With 3 there are fewer than eight to show, 8 fills both lists exactly and 11 leaves three
    // out of each.
    for (int count : {3, 8, 11}) {
        SCOPED_TRACE(count);
        Snapshots snaps("proc-rank");
        fs::path a = fs::path(testenv::scratchDir().toStdString()) / ("rank-a" + std::to_string(count));
        fs::path b = fs::path(testenv::scratchDir().toStdString()) / ("rank-b" + std::to_string(count));
        std::vector<std::tuple<int, std::string, uint64_t, uint64_t>> before, after;
        for (int i = 0; i < count; ++i) {
            // CPU rises with i, memory falls with it. (The name is appended to: GCC 12 at -O3 warns
            // wrongly of overlap on "p" + std::to_string(i).)
            std::string name = "p";
            name += std::to_string(i);
            before.emplace_back(100 + i, name, 0, 1000 - i);
            // i × 10 ticks over one second is 0.1 × i of a core, so p(count-1) is busiest, while
            // 1000 − i kB makes p0 the largest.
            after.emplace_back(100 + i, name, uint64_t(i) * 10, 1000 - i);
        }
        writeProcesses(a, before);
        writeProcesses(b, after);
        platform::FakeClock clock;
        snaps.show(a);
        ProcessSampler sampler(snaps.tree(), clock, 100);
        // rankProcesses samples too, and its first call has no interval, so it gives nothing.
        EXPECT_FALSE(rankProcesses(sampler).has_value());
        snaps.show(b);
        clock.advance(1);
        auto ranking = rankProcesses(sampler);
        ASSERT_TRUE(ranking.has_value());
        size_t shown = std::min(count, 8);
        ASSERT_EQ(ranking->topByCPU.size(), shown);
        ASSERT_EQ(ranking->topByMemory.size(), shown);
        for (size_t i = 0; i < shown; ++i) {
            // CPU runs downward from p(count-1); memory runs from p0 upward in index.
            EXPECT_EQ(ranking->topByCPU[i].name, QString("p%1").arg(count - 1 - int(i)));
            EXPECT_EQ(ranking->topByMemory[i].name, QString("p%1").arg(i));
        }
        EXPECT_DOUBLE_EQ(ranking->readableRatio, 1.0);
    }
}

TEST(ProcessSampler, OwnProcessIsFoundByPid)
{
    // The group's id says nothing of pid 42; isOwnProcess finds it among the member pids.
    ProcessUsage g{QStringLiteral("pid:kestrova"), QString(), 0, 0, 2, std::nullopt,
                   {ChildProcess{41, {}, 0, 0, 0}, ChildProcess{42, {}, 0, 0, 0}}};
    EXPECT_TRUE(isOwnProcess(g, 42));
    EXPECT_FALSE(isOwnProcess(g, 43));
    EXPECT_EQ(ownProcessId(), int32_t(::getpid()));
}

TEST(ProcessSampler, ThreadsFromTwoReadingsBusiestFirst)
{
    fs::path root = fs::path(testenv::scratchDir().toStdString()) / "threads";
    fs::path task = root / "proc/77/task";
    // Each thread folder holds its stat and, when runNs is given, a schedstat whose first field is
    // run time in ns; calling again rewrites both in place.
    auto thread = [&](int tid, const std::string& name, uint64_t ticks, char state, std::optional<uint64_t> runNs) {
        writeFile(task / std::to_string(tid) / "stat", statLine(tid, name, ticks, 1, state));
        if (runNs) writeFile(task / std::to_string(tid) / "schedstat", std::to_string(*runNs) + " 0 0\n");
    };
    thread(77, "main", 100, 'S', 1'000'000'000);
    thread(78, "", 50, 'S', 500'000'000);          // unnamed
    thread(79, "worker", 10, 'S', std::nullopt);  // no schedstat: clock ticks
    thread(80, "ends", 10, 'S', 100'000'000);
    platform::FakeClock clock;
    // threads reads every task, runs the callback standing for the time between, reads again and
    // divides each thread's progress by the clock's advance.
    auto threads = ProcessSampler::threads(77, platform::SysFs(root.string()), clock, [&] {
        // 1.1e9 − 1.0e9 ns is 0.1 s over the 0.5 s window, giving 0.2; for 79 the expected 0.5
        // reads its 25 ticks as a quarter second.
        thread(77, "main", 110, 'S', 1'100'000'000);  // 0.2 core
        thread(78, "", 75, 'R', 750'000'000);         // 0.5 core, running
        thread(79, "worker", 35, 'R', std::nullopt);  // 0.5 core
        // Gone at the second reading, 80 is left out of the result.
        fs::remove_all(task / "80");
        thread(81, "born", 2, 'S', 50'000'000);       // 0.1 core, all inside the window
        clock.advance(0.5);
    });
    // Busiest first, with 78 and 79 tied at 0.5 and expected in that order; state R gives
    // isRunning.
    const std::vector<ThreadUsage> expected = {
        {78, QString(), 0.5, true},
        {79, QStringLiteral("worker"), 0.5, true},
        {77, QStringLiteral("main"), 0.2, false},
        {81, QStringLiteral("born"), 0.1, false},
    };
    ASSERT_EQ(threads.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(threads[i].id, expected[i].id);
        EXPECT_EQ(threads[i].name, expected[i].name);
        EXPECT_NEAR(threads[i].cpu, expected[i].cpu, 1e-9);
        EXPECT_EQ(threads[i].isRunning, expected[i].isRunning);
    }
    // A pid with no task folder gives an empty list.
    EXPECT_TRUE(ProcessSampler::threads(78000, platform::SysFs(root.string()), clock, [] {}).empty());
}

TEST(ProcessSampler, ThreadListStopsAt2048)
{
    fs::path root = fs::path(testenv::scratchDir().toStdString()) / "many-threads";
    // 2050 threads, two more than the cap.
    for (int tid = 1000; tid < 1000 + 2050; ++tid)
        writeFile(root / "proc/1000/task" / std::to_string(tid) / "stat", statLine(tid, "t", 0));
    platform::FakeClock clock;
    auto threads = ProcessSampler::threads(1000, platform::SysFs(root.string()), clock, [&] { clock.advance(1); });
    ASSERT_EQ(threads.size(), 2048u);
    // Numeric order, so the two left out are the highest identifiers.
    EXPECT_EQ(threads.front().id, 1000u);
    EXPECT_EQ(threads.back().id, 3047u);
}

TEST(ProcessSampler, DesktopApplicationUnitsFormOneGroupEach)
{
    platform::FakeClock clock;
    auto table = std::make_unique<linuxsys::ProcTable>(platform::SysFs(fixture("desktop").string()));
    // Ownership of the table, with its data directories set, passes to the sampler below.
    table->setApplicationDataDirs({"/usr/local/share", "/usr/share", "/var/lib/flatpak/exports/share", "/var/lib/snapd/desktop"});
    ProcessSampler sampler(std::move(table), clock, 100);
    sampler.sample();
    clock.advance(1);
    auto named = byId(sampler.finalize(*sampler.sample()));

    struct Row {
        const char* id;
        bool isApp;
        const char* name;
        int64_t processCount;
    };
    const Row rows[] = {
        {"firefox-esr", true, "Firefox ESR", 3},  // content processes renamed by the browser join it
        {"org.gimp.GIMP", true, "GNU Image Manipulation Program", 1},  // flatpak
        {"spotify_spotify", true, "Spotify", 1},                         // snap
        {"org.kde.dolphin", true, "org.kde.dolphin", 1},                 // no desktop entry: the id
        {"pid:bash", false, "bash", 1},                                  // a terminal's child
        {"pid:cron", false, "cron", 1},                                  // a system service
        {"pid:gnome-shell-calendar-server", false, "gnome-shell-calendar-server", 1},  // cut kernel name
        {"pid:postgres-walwri", false, "postgres-walwri", 1},            // rewritten first argument
    };
    EXPECT_EQ(named.size(), std::size(rows));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        auto it = named.find(QString::fromUtf8(r.id));
        ASSERT_NE(it, named.end());
        EXPECT_EQ(it->second.appPath, r.isApp ? std::optional<QString>(it->second.id) : std::nullopt);
        EXPECT_EQ(it->second.name, QString::fromUtf8(r.name));
        EXPECT_EQ(it->second.processCount, r.processCount);
    }
    // Every member of the browser group carries the browser's name, including those that renamed
    // themselves.
    for (const auto& member : named[QStringLiteral("firefox-esr")].children) EXPECT_EQ(member.name, QStringLiteral("firefox-esr"));
}

TEST(ProcessSampler, MemoryFromStatmUnlessSwapIsInUse)
{
    struct Case {
        const char* name;
        const char* meminfo;  // nullptr: no meminfo in the tree
        bool withStatm;
        uint64_t expectedKB;
    };
    // statm: 5000 resident pages of which 1000 shared → 16000 kB anonymous at 4 KiB pages; status says
    // RssAnon 16000 kB and VmSwap 800 kB.
    const Case cases[] = {
        {"no swap in use", "SwapTotal: 1000 kB\nSwapFree: 1000 kB\n", true, 16000},
        {"no swap at all", "SwapTotal: 0 kB\nSwapFree: 0 kB\n", true, 16000},
        {"swap in use", "SwapTotal: 1000 kB\nSwapFree: 200 kB\n", true, 16800},
        {"no meminfo", nullptr, true, 16800},
        {"no statm", "SwapTotal: 0 kB\nSwapFree: 0 kB\n", false, 16800},  // status as it stands
    };
    // The statm figure (5000 − 1000 pages × 4 KiB = 16000 kB) only holds at 4096-byte pages.
    if (::sysconf(_SC_PAGESIZE) != 4096) GTEST_SKIP() << "statm counts pages of another size";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path root = fs::path(testenv::scratchDir().toStdString()) / ("statm-" + std::to_string(n++));
        fs::path dir = root / "proc" / "700";
        writeFile(dir / "stat", statLine(700, "tool", 10));
        writeFile(dir / "status", "Name:\ttool\nRssAnon:\t16000 kB\nVmSwap:\t800 kB\n");
        if (c.withStatm) writeFile(dir / "statm", "9000 5000 1000 10 0 6000 0\n");
        if (c.meminfo) writeFile(root / "proc" / "meminfo", c.meminfo);
        // Each case has its own root, so no file of one case reaches the next; with 1000 − 200 =
        // 800 kB of swap in use, statm is set aside and status gives 16000 + 800.
        const SampledASecondApart sampled(root);
        ASSERT_TRUE(sampled.groups && sampled.groups->size() == 1);
        EXPECT_EQ(sampled.groups->front().memory, c.expectedKB * 1024);
    }
}

// A process's memory beyond what the machine holds (its memory, plus swap while a footprint counts
// swapped pages) is a broken figure: the process is left out as unmeasured, never shown at terabytes,
// and the process beside it keeps its figure.
TEST(ProcessSampler, MemoryBeyondTheMachineIsAbsent)
{
    const char* noSwap = "MemTotal: 16000000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
    const char* swapInUse = "MemTotal: 16000000 kB\nSwapTotal: 4000000 kB\nSwapFree: 1000000 kB\n";
    auto status = [](const std::string& residentKB, const std::string& swappedKB) {
        return "Name:\ttool\nRssAnon:\t" + residentKB + " kB\nVmSwap:\t" + swappedKB + " kB\n";
    };
    const std::optional<uint64_t> absent;
    // Worked bounds: 16000000 kB passes and 16000001 does not; with swap, 15000000 + 3000000 =
    // 18000000 passes while 16000000 + 4000001 exceeds memory plus the 4000000 kB of swap.
    // 9007199254740992 is 2^53, so the two halves sum to 2^54 kB, and the last row is 2^45 + 1 kB.
    struct Row {
        const char* what;
        const char* meminfo;
        std::string before;  // status at the first sample
        std::string after;   // and at the second
        const char* statm;   // nullptr: none
        std::optional<uint64_t> expectedKB;
    } rows[] = {
        {"all of the machine's memory", noSwap, status("5000", "0"), status("16000000", "0"), nullptr, 16000000},
        {"a kilobyte more", noSwap, status("5000", "0"), status("16000001", "0"), nullptr, absent},
        {"a jump to 12 TiB between two samples", noSwap, status("5000", "0"), status("12884901888", "0"), nullptr, absent},
        {"swapped out beyond the memory", swapInUse, status("5000", "0"), status("15000000", "3000000"), nullptr, 18000000},
        {"beyond memory and swap", swapInUse, status("5000", "0"), status("16000000", "4000001"), nullptr, absent},
        // 2^54 kB is 2^64 bytes; two halves of it would wrap to 0.
        {"kilobytes beyond counting in bytes", swapInUse, status("5000", "0"), status("18014398509481984", "0"), nullptr, absent},
        {"a sum that would wrap", swapInUse, status("5000", "0"), status("9007199254740992", "9007199254740992"), nullptr, absent},
        {"digits beyond any number", noSwap, status("5000", "0"), status("99999999999999999999999", "0"), nullptr, absent},
        // 2^62 pages wrap to 0 bytes: status is read instead.
        {"pages beyond counting in bytes", noSwap, status("5000", "0"), status("16000", "0"), "1 4611686018427387904 0 0 0 0 0\n", 16000},
        {"no memory size: only what no machine holds", "SwapTotal: 0 kB\nSwapFree: 0 kB\n", status("5000", "0"),
         status("35184372088833", "0"), nullptr, absent},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::path root = fs::path(testenv::scratchDir().toStdString()) / ("beyond-" + std::to_string(n++));
        writeFile(root / "proc" / "meminfo", row.meminfo);
        writeProcesses(root, {{701, "steady", 10, 64}});
        fs::path dir = root / "proc" / "700";
        writeFile(dir / "stat", statLine(700, "tool", 10));
        writeFile(dir / "status", row.before);
        platform::FakeClock clock;
        ProcessSampler sampler(platform::SysFs(root.string()), clock, 100);
        // The first sample reads 5000 kB for tool, within every bound.
        sampler.sample();
        // The process faulted pages in (its minor faults moved), so its memory is read again.
        writeFile(dir / "stat", "700 (tool) S 1 1 1 0 -1 4194560 10 0 0 0 20 0 0 0 20 0 1 0 100 0 0\n");
        writeFile(dir / "status", row.after);
        if (row.statm) writeFile(dir / "statm", row.statm);
        clock.advance(1.0);
        auto groups = sampler.sample();
        ASSERT_TRUE(groups);
        auto got = byId(*groups);
        ASSERT_TRUE(got.count(QStringLiteral("pid:steady")));
        EXPECT_EQ(got[QStringLiteral("pid:steady")].memory, 64u * 1024);
        auto tool = got.find(QStringLiteral("pid:tool"));
        if (row.expectedKB) {
            ASSERT_NE(tool, got.end());
            EXPECT_EQ(tool->second.memory, *row.expectedKB * 1024);
            EXPECT_EQ(sampler.readableCount(), 2);
        } else {
            EXPECT_EQ(tool, got.end());
            // An absent figure takes the process out of the readable count but not the total.
            EXPECT_EQ(sampler.readableCount(), 1);
            EXPECT_EQ(sampler.totalCount(), 2);
        }
    }
}

// No process holds more threads than the kernel's limit; a count beyond it is no count, read as 0
// like one that could not be read, and never turns negative.
TEST(ProcessSampler, ThreadCountsBeyondTheKernelLimitAreNotRead)
{
    // The largest count expected to be read back; one more already reads as 0.
    const uint64_t limit = 0x3fffffff;
    const struct {
        uint64_t threads;
        int64_t expected;
    } rows[] = {
        {limit, int64_t(limit)},
        {limit + 1, 0},
        {uint64_t(1) << 63, 0},
        {UINT64_MAX, 0},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.threads);
        fs::path root = fs::path(testenv::scratchDir().toStdString()) / ("threads-" + std::to_string(n++));
        writeFile(root / "proc" / "meminfo", "MemTotal: 16000000 kB\n");
        // Both processes are named many, so they form one group of two members; their stats are
        // then rewritten with the thread count under each row.
        writeProcesses(root, {{801, "many", 10, 64}, {802, "many", 10, 64}});
        writeFile(root / "proc" / "801" / "stat", statLine(801, "many", 10, row.threads));
        writeFile(root / "proc" / "802" / "stat", statLine(802, "many", 10, row.threads));
        SampledASecondApart sampled(root);
        ASSERT_TRUE(sampled.groups && sampled.groups->size() == 1);
        // Thread counts are read off finalized members.
        const ProcessUsage g = sampled.sampler.finalize(*sampled.groups).front();
        ASSERT_EQ(g.children.size(), 2u);
        EXPECT_EQ(g.children[0].threadCount, row.expected);
        EXPECT_EQ(g.children[1].threadCount, row.expected);
    }
}

TEST(ProcessSampler, KernelThreadsAreReadOnceAndANewProcessUnderTheirPidIsRead)
{
    fs::path root = fs::path(testenv::scratchDir().toStdString()) / "kthread-once";
    fs::path kthread = root / "proc" / "2";
    // Differs from statLine's output in parent pid and flags; the first sample leaves it out of
    // totalCount.
    const std::string kernelStat = "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 5 0 0 0 20 0 1 0 2 0 0\n";
    writeFile(kthread / "stat", kernelStat);
    writeProcesses(root, {{300, "tool", 10, 64}});
    platform::FakeClock clock;
    ProcessSampler sampler(platform::SysFs(root.string()), clock, 100);
    sampler.sample();
    EXPECT_EQ(sampler.totalCount(), 1);

    // The same folder is the same kernel thread: it is not read again.
    writeFile(kthread / "stat", statLine(2, "impostor", 10));
    writeFile(kthread / "status", "Name:\timpostor\nRssAnon:\t8 kB\n");
    clock.advance(1.0);
    sampler.sample();
    EXPECT_EQ(sampler.totalCount(), 1);

    // A new folder under the pid is a new process, and one that ran since is measured afresh. (The old
    // folder is moved aside so that the file system can't hand its inode number straight to the new one,
    // which /proc never does.)
    fs::rename(kthread, root / "gone");
    // tool goes from 10 to 60 ticks in this second, 0.5 of a core; newcomer has no earlier
    // reading, so its share is 0.
    writeProcesses(root, {{2, "newcomer", 10, 32}, {300, "tool", 60, 64}});
    clock.advance(1.0);
    auto groups = byId(sampler.sample().value());
    EXPECT_EQ(sampler.totalCount(), 2);
    ASSERT_EQ(groups.count("pid:newcomer"), 1u);
    EXPECT_EQ(groups["pid:newcomer"].memory, 32u * 1024);
    EXPECT_DOUBLE_EQ(groups["pid:newcomer"].cpu, 0.0);
    EXPECT_DOUBLE_EQ(groups["pid:tool"].cpu, 0.5);
}

#include "readings/DiskIOSampler.h"

#include "TestEnvironment.h"
#include "testing/FakeClock.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace fs = std::filesystem;

namespace {

struct Stat {
    std::string name;
    uint64_t sectorsRead;
    uint64_t sectorsWritten;
};

// A /proc and /sys/block tree whose counters a test rewrites between samples.
class DiskTree {
public:
    DiskTree() : dir_(testenv::scratchDir() + "/diskio-XXXXXX") {}

    std::string root() const { return dir_.path().toStdString(); }

    void addDisk(const std::string& name, bool physical = true, std::optional<int> seq = std::nullopt)
    {
        fs::path d = root() + "/sys/devices/virtual/block/" + name;
        fs::create_directories(d);
        if (physical) fs::create_directories(d / "device");
        if (seq) write(d / "diskseq", std::to_string(*seq) + "\n");
        fs::create_directories(root() + "/sys/block");
        fs::path link = root() + "/sys/block/" + name;
        fs::remove(link);
        fs::create_directory_symlink("../devices/virtual/block/" + name, link);
    }

    void removeDisk(const std::string& name)
    {
        fs::remove(root() + "/sys/block/" + name);
        fs::remove_all(root() + "/sys/devices/virtual/block/" + name);
    }

    void setSeq(const std::string& name, int seq)
    {
        write(root() + "/sys/devices/virtual/block/" + name + "/diskseq", std::to_string(seq) + "\n");
    }

    void setStats(const std::vector<Stat>& stats)
    {
        std::string text;
        for (const auto& s : stats)
            text += " 259       0 " + s.name + " 100 0 " + std::to_string(s.sectorsRead) + " 50 200 0 " +
                    std::to_string(s.sectorsWritten) + " 70 0 90 120 0 0 0 0 0 0\n";
        write(root() + "/proc/diskstats", text);
    }

    // Lines as the kernel would write them, or as a broken one would.
    void setStatsText(const std::string& text) { write(root() + "/proc/diskstats", text); }

    void removeStats() { fs::remove(root() + "/proc/diskstats"); }

private:
    static void write(const fs::path& p, const std::string& text)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::trunc) << text;
    }

    QTemporaryDir dir_;
};

constexpr double mb = 512.0 * 1000;  // 1000 sectors

// Two whole disks, nvme0n1 and sda, and a sampler of them on a clock the test moves.
class TwoDisks {
public:
    TwoDisks() : sampler(withDisks(tree), clock) {}

    // A sample a second after the previous one, of these counters.
    std::optional<DiskIOReading> next(const std::vector<Stat>& stats)
    {
        clock.advance(1);
        tree.setStats(stats);
        return sampler.sample();
    }

    DiskTree tree;
    platform::FakeClock clock;
    DiskIOSampler sampler;

private:
    static platform::SysFs withDisks(DiskTree& t)
    {
        t.addDisk("nvme0n1");
        t.addDisk("sda");
        return platform::SysFs(t.root());
    }
};

std::optional<uint64_t> sectorBytes(std::optional<uint64_t> sectors)
{
    return sectors ? std::optional<uint64_t>(*sectors * 512) : std::nullopt;
}

}  // namespace

TEST(DiskIOSampler, CountsOnlyWholePhysicalDisks)
{
    // Partitions, loop, device-mapper, md and zram devices carry large counters that must not add up.
    DiskIOSampler sampler(platform::SysFs(testenv::fixtures().toStdString() + "/disk/laptop"));
    auto r = sampler.sample();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->totalRead, (1000u + 10 + 100 + 1) * 512u);
    EXPECT_EQ(r->totalWritten, (2000u + 20 + 200 + 2) * 512u);
    EXPECT_EQ(r->readRate, 0);
    EXPECT_EQ(r->writeRate, 0);
}

TEST(DiskIOSampler, RatesOverTheIntervalForDisksInBothSamples)
{
    DiskTree t;
    t.addDisk("nvme0n1", true, 1);
    t.addDisk("sda", true, 4);
    t.setStats({{"nvme0n1", 10000, 20000}});
    platform::FakeClock clock;
    DiskIOSampler sampler(platform::SysFs(t.root()), clock);

    auto first = sampler.sample();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (DiskIOReading{0, 0, 10000 * 512, 20000 * 512}));

    // sda appears: it adds to the totals but has no earlier counter to give a rate.
    clock.advance(2);
    t.setStats({{"nvme0n1", 14000, 21000}, {"sda", 500000, 600000}});
    auto second = sampler.sample();
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(second->readRate, 4 * mb / 2);
    EXPECT_DOUBLE_EQ(second->writeRate, 1 * mb / 2);
    EXPECT_EQ(second->totalRead, (14000u + 500000) * 512u);
    EXPECT_EQ(second->totalWritten, (21000u + 600000) * 512u);

    clock.advance(1);
    t.setStats({{"nvme0n1", 14000, 23000}, {"sda", 5000000, 600000}});
    auto third = sampler.sample();
    ASSERT_TRUE(third);
    EXPECT_DOUBLE_EQ(third->readRate, 4500 * mb);
    EXPECT_DOUBLE_EQ(third->writeRate, 2 * mb);

    // A read counter that fell (a restarted driver) gives nothing; its write counter still counts.
    clock.advance(1);
    t.setStats({{"nvme0n1", 14000, 23000}, {"sda", 1000, 800000}});
    auto fourth = sampler.sample();
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->readRate, 0);
    EXPECT_DOUBLE_EQ(fourth->writeRate, 200 * mb);
}

TEST(DiskIOSampler, NoTimeElapsedGivesZeroRates)
{
    DiskTree t;
    t.addDisk("vda");
    t.setStats({{"vda", 100, 100}});
    platform::FakeClock clock;
    DiskIOSampler sampler(platform::SysFs(t.root()), clock);
    ASSERT_TRUE(sampler.sample());
    t.setStats({{"vda", 5000, 9000}});
    auto r = sampler.sample();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->readRate, 0);
    EXPECT_EQ(r->writeRate, 0);
    EXPECT_EQ(r->totalRead, 5000u * 512);
}

TEST(DiskIOSampler, ReplugUnderTheSameNameIsANewDisk)
{
    DiskTree t;
    t.addDisk("sdb", true, 11);
    t.setStats({{"sdb", 900000, 900000}});
    platform::FakeClock clock;
    DiskIOSampler sampler(platform::SysFs(t.root()), clock);
    ASSERT_TRUE(sampler.sample());

    // A different stick in the same slot starts from small counters: no rate, not a spike.
    t.setSeq("sdb", 12);
    t.setStats({{"sdb", 1900000, 1900000}});
    clock.advance(1);
    auto r = sampler.sample();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->readRate, 0);
    EXPECT_EQ(r->writeRate, 0);
}

TEST(DiskIOSampler, DisksThatComeAndGoAreFollowed)
{
    DiskTree t;
    t.addDisk("vda");
    t.setStats({{"vda", 1000, 1000}});
    platform::FakeClock clock;
    DiskIOSampler sampler(platform::SysFs(t.root()), clock);
    ASSERT_TRUE(sampler.sample());

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<Stat> stats;
        uint64_t totalRead;
        double readRate;
    };
    const Step steps[] = {
        {"a stick plugged in", [&] { t.addDisk("sdb", true, 20); }, {{"vda", 2000, 1000}, {"sdb", 5000, 0}}, 7000, 1000 * 512},
        {"and counted on", [] {}, {{"vda", 2000, 1000}, {"sdb", 6000, 0}}, 8000, 1000 * 512},
        {"pulled out", [&] { t.removeDisk("sdb"); }, {{"vda", 3000, 1000}}, 3000, 1000 * 512},
        {"a loop device set up", [&] { t.addDisk("loop0", false); }, {{"loop0", 9000, 0}, {"vda", 3000, 1000}}, 3000, 0},
        {"the stick back in", [&] { t.addDisk("sdb", true, 21); }, {{"loop0", 9000, 0}, {"vda", 3000, 1000}, {"sdb", 100, 0}}, 3100, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        t.setStats(step.stats);
        clock.advance(1);
        auto r = sampler.sample();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->totalRead, step.totalRead * 512);
        EXPECT_DOUBLE_EQ(r->readRate, step.readRate);
    }
}

// Disks move nowhere near 2^55 bytes (2^46 sectors): a total past it is absent, never wrapped or held
// at the largest value, and a counter past it gives no rate; the honest figures beside them stand.
TEST(DiskIOSampler, FiguresBeyondWhatDisksMoveAreAbsent)
{
    const uint64_t bound = uint64_t(1) << 46;
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    struct Row {
        const char* what;
        std::vector<Stat> before;  // a second earlier
        std::vector<Stat> after;
        std::optional<uint64_t> totalRead;  // sectors
        std::optional<uint64_t> totalWritten;
        uint64_t readRate;  // sectors per second
        uint64_t writeRate;
    } rows[] = {
        {"at the bound", {{"nvme0n1", bound - 10, 5}}, {{"nvme0n1", bound, 7}}, bound, 7, 10, 2},
        {"a sector past it", {{"nvme0n1", bound - 10, 5}}, {{"nvme0n1", bound + 1, 7}}, std::nullopt, 7, 0, 2},
        {"two disks past it together", {{"nvme0n1", bound / 2, 1}, {"sda", bound / 2, 1}},
         {{"nvme0n1", bound / 2 + 1, 1}, {"sda", bound / 2, 3}}, std::nullopt, 4, 1, 2},
        {"sectors whose bytes would saturate", {{"nvme0n1", 1, 1}}, {{"nvme0n1", uint64_t(1) << 55, 1}}, std::nullopt, 1, 0, 0},
        {"counters that would wrap the sum", {{"nvme0n1", 1, 1}}, {{"nvme0n1", uint64_t(1) << 54, max / 100}, {"sda", uint64_t(1) << 54, 1}},
         std::nullopt, std::nullopt, 0, 0},
        {"the largest counter", {{"nvme0n1", 1, 1}}, {{"nvme0n1", max, max}}, std::nullopt, std::nullopt, 0, 0},
        {"back from a broken counter", {{"nvme0n1", max, 5}}, {{"nvme0n1", 100, 9}}, 100, 9, 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TwoDisks d;
        ASSERT_TRUE(d.next(row.before));
        auto r = d.next(row.after);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->totalRead, sectorBytes(row.totalRead));
        EXPECT_EQ(r->totalWritten, sectorBytes(row.totalWritten));
        EXPECT_EQ(r->readRate, double(row.readRate * 512));
        EXPECT_EQ(r->writeRate, double(row.writeRate * 512));
    }
}

// No disk or link carries a terabyte a second: a second whose rate says more is absent, and the next
// measures from the counters as they then stood.
TEST(DiskIOSampler, RatesBeyondWhatDisksCarryAreAbsentForThatSecond)
{
    const uint64_t bound = 1'953'125'000;  // sectors a second: exactly 10^12 bytes
    struct Row {
        const char* what;
        std::vector<Stat> after;  // a second after {nvme0n1 1000 1000, sda 1000 1000}
        bool absent;
    } rows[] = {
        {"read at the bound", {{"nvme0n1", 1000 + bound, 1000}, {"sda", 1000, 1000}}, false},
        {"read a sector past it", {{"nvme0n1", 1001 + bound, 1000}, {"sda", 1000, 1000}}, true},
        {"write at the bound over two disks", {{"nvme0n1", 1000, 1000 + bound / 2}, {"sda", 1000, 1000 + bound / 2}}, false},
        {"write a sector past it over two disks", {{"nvme0n1", 1000, 1000 + bound / 2}, {"sda", 1000, 1001 + bound / 2}}, true},
        {"a counter that jumps by 2^45 sectors", {{"nvme0n1", 1000 + (uint64_t(1) << 45), 1000}, {"sda", 1000, 1000}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TwoDisks d;
        ASSERT_TRUE(d.next({{"nvme0n1", 1000, 1000}, {"sda", 1000, 1000}}));
        auto r = d.next(row.after);
        EXPECT_EQ(!r, row.absent);
        if (r) {
            EXPECT_EQ(r->readRate + r->writeRate, double(bound) * 512);
        }

        // Another second of ordinary work reads again.
        std::vector<Stat> next = row.after;
        next[0].sectorsRead += 1000;
        auto after = d.next(next);
        ASSERT_TRUE(after);
        EXPECT_DOUBLE_EQ(after->readRate, mb);
        EXPECT_EQ(after->writeRate, 0);
    }
}

// A disk whose counter cannot be read is no disk with nothing moved: the totals that would miss it
// are absent, and it gives no rate until two samples read it.
TEST(DiskIOSampler, TotalsThatMissADiskAreAbsent)
{
    const std::string good = " 259 0 nvme0n1 100 0 4000 50 200 0 6000 70 0 90 120 0 0 0 0 0 0\n";
    struct Row {
        const char* what;
        std::string sda;
        std::optional<uint64_t> totalRead;  // sectors
        std::optional<uint64_t> totalWritten;
    } rows[] = {
        {"both read", "   8 0 sda 100 0 2000 50 200 0 3000 70 0 90 120 0 0 0 0 0 0\n", 6000, 9000},
        {"read count garbled", "   8 0 sda 100 0 20x0 50 200 0 3000 70 0 90 120 0 0 0 0 0 0\n", std::nullopt, 9000},
        {"write count negative", "   8 0 sda 100 0 2000 50 200 0 -3000 70 0 90 120 0 0 0 0 0 0\n", 6000, std::nullopt},
        {"read count past any number", "   8 0 sda 100 0 99999999999999999999 50 200 0 3000 70 0 90 120 0 0 0 0 0 0\n", std::nullopt, 9000},
        {"line cut before the writes", "   8 0 sda 100 0 2000 50\n", 6000, std::nullopt},
        {"line cut after the name", "   8 0 sda\n", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TwoDisks d;
        d.tree.setStatsText(good + row.sda);
        auto r = d.sampler.sample();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->totalRead, sectorBytes(row.totalRead));
        EXPECT_EQ(r->totalWritten, sectorBytes(row.totalWritten));

        // Read again a second later: the unreadable counter gave nothing to measure from, so only the
        // other disk's 1000 sectors count, not all that sda ever moved.
        r = d.next({{"nvme0n1", 5000, 6000}, {"sda", 2000, 3000}});
        ASSERT_TRUE(r);
        EXPECT_DOUBLE_EQ(r->readRate, mb);
        EXPECT_EQ(r->writeRate, 0);
    }
}

TEST(DiskIOSampler, FailedReadIsAbsentAndRestartsTheRates)
{
    DiskTree t;
    t.addDisk("vda");
    t.addDisk("loop0", false);
    t.setStats({{"vda", 100, 100}});
    platform::FakeClock clock;
    DiskIOSampler sampler(platform::SysFs(t.root()), clock);
    ASSERT_TRUE(sampler.sample());

    t.removeStats();
    clock.advance(1);
    EXPECT_FALSE(sampler.sample());

    t.setStats({{"vda", 9000, 9000}});
    clock.advance(1);
    auto r = sampler.sample();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->readRate, 0);
    EXPECT_EQ(r->writeRate, 0);

    // Only virtual devices: no reading at all.
    t.setStats({{"loop0", 100, 100}});
    EXPECT_FALSE(sampler.sample());
}

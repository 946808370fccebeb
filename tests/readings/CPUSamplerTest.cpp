/*
 * Checks CPUSampler, which reads per-core tick counters from proc/stat under a platform::SysFs
 * root and reports busy shares between successive reads. StatTree rewrites that file in a scratch
 * directory between calls to sample(). The first call, and any call after the set of cores
 * changes, only primes the counters and returns nothing. Later calls give per-core, total, user
 * and system shares. load and tickDifference are also called directly to check the arithmetic,
 * including counter wrap.
 */
#include "readings/CPUSampler.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using Width = CPUSampler::CounterWidth;

// A tree whose /proc/stat the test rewrites between samples.
class StatTree {
public:
    // Each tree gets its own scratch directory by name, so tests never share a stat file.
    explicit StatTree(const char* name) : root_(testenv::scratchDir() + "/cpu-" + name)
    {
        QDir().mkpath(root_ + "/proc");
    }
    void write(const char* stat)
    {
        QFile f(root_ + "/proc/stat");
        // Truncating keeps a shorter text from leaving the tail of a longer earlier one in the
        // file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(stat);
    }
    platform::SysFs fs() const { return platform::SysFs(root_.toStdString()); }

private:
    QString root_;
};

// Non-cpu lines written after the per-core lines in every test file.
constexpr const char* kTail = "intr 1 2 3\nctxt 100\nbtime 1700000000\n";

// The aggregate cpu line is the same in every write, so its difference between samples is zero.
// The expected shares follow from the cpuN lines alone.
std::string stat(const char* cores) { return std::string("cpu  9 9 9 9 9 9 9 0 0 0\n") + cores + kTail; }

}  // namespace

TEST(CPUSampler, FirstCallPrimesThenOneValuePerCore)
{
    StatTree t("prime");
    t.write(stat("cpu0 100 0 50 850 0 0 0 0 0 0\ncpu1 200 0 0 800 0 0 0 0 0 0\n").c_str());
    CPUSampler s(t.fs());
    // There are no previous counters yet, so the first sample only primes.
    EXPECT_EQ(s.sample(), std::nullopt);

    t.write(stat("cpu0 130 10 70 890 0 0 0 0 0 0\ncpu1 200 0 0 900 0 0 0 0 0 0\n").c_str());
    auto r = s.sample();
    ASSERT_TRUE(r);
    // Core 0 rises by 30 user, 10 nice, 20 system and 40 idle, so it is 60 busy of 100 ticks. Core
    // 1 only idles, 100 ticks.
    ASSERT_EQ(r->perCore.size(), 2u);
    // Core 0: 30 user, 10 nice, 20 system, 40 idle.
    EXPECT_DOUBLE_EQ(r->perCore[0], 0.6);
    EXPECT_DOUBLE_EQ(r->perCore[1], 0.0);
    // Totals are ratios of sums: 60 busy of 200 ticks, not the mean of the cores.
    EXPECT_DOUBLE_EQ(r->total, 0.3);
    // Of the 200 ticks, user is 30 plus 10 nice, giving 0.2, and system is 20, giving 0.1.
    EXPECT_DOUBLE_EQ(r->user, 0.2);
    EXPECT_DOUBLE_EQ(r->system, 0.1);
}

TEST(CPUSampler, NiceCountsAsUser)
{
    // Previous all zero: the 10 of nice joins the 30 of user, 40 of 100 ticks, while system is 20
    // and the rest idle.
    auto r = CPUSampler::load({{0, 0, 0, 0, 0}}, {{0, 30, 20, 40, 10}}, Width::bits64);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->user, 0.4);
    EXPECT_DOUBLE_EQ(r->system, 0.2);
    EXPECT_DOUBLE_EQ(r->total, 0.6);
}

TEST(CPUSampler, InterruptsAndStealAreSystemWaitingIsIdle)
{
    StatTree t("fields");
    t.write(stat("cpu3 0 0 0 0 0 0 0 0 0 0\n").c_str());
    CPUSampler s(t.fs());
    s.sample();
    // user nice system idle iowait irq softirq steal guest guest_nice
    t.write(stat("cpu3 10 0 10 50 10 5 5 100 7 0\n").c_str());
    auto r = s.sample();
    ASSERT_TRUE(r);
    // System takes irq, softirq and steal: 10 + 5 + 5 + 100 = 120. Idle takes iowait: 50 + 10 =
    // 60. Guest's 7 is not added, so the interval is 10 + 120 + 60 = 190.
    EXPECT_DOUBLE_EQ(r->user, 10.0 / 190);
    EXPECT_DOUBLE_EQ(r->system, 120.0 / 190);
}

TEST(CPUSampler, TickDifferenceByCounterWidth)
{
    struct Case { uint64_t previous, now; Width width; uint64_t ticks; };
    // From 4294967290 to 6 in 32 bits: 6 steps to the wrap at 2^32, then 6 more, giving 12. The
    // same pair in 64 bits, and any fall, counts 0.
    const Case cases[] = {
        {4294967290u, 6, Width::bits32, 12},  // a 32-bit counter wrapped
        {4294967290u, 6, Width::bits64, 0},   // a 64-bit counter went back
        {50, 40, Width::bits64, 0},
        {40, 50, Width::bits64, 10},
        {40, 50, Width::bits32, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPUSampler::tickDifference(c.previous, c.now, c.width), c.ticks) << c.previous << " → " << c.now;

    // Wrapped user counts 12 and idle counts 12, so user is half.
    auto wrapped = CPUSampler::load({{0, 4294967290u, 0, 0, 0}}, {{0, 6, 0, 12, 0}}, Width::bits32);
    ASSERT_TRUE(wrapped);
    EXPECT_DOUBLE_EQ(wrapped->user, 0.5);
}

TEST(CPUSampler, CounterGoingBackCountsNothingInsteadOfAHugeInterval)
{
    StatTree t("backwards");
    t.write(stat("cpu0 100 0 100 1000 500 0 0 0 0 0\n").c_str());
    CPUSampler s(t.fs());
    s.sample();
    // iowait fell by more than idle rose: the idle ticks of this interval count 0, not ~2^64.
    t.write(stat("cpu0 150 0 150 1010 400 0 0 0 0 0\n").c_str());
    auto r = s.sample();
    ASSERT_TRUE(r);
    // Idle plus iowait went from 1500 to 1410 and counts 0. The 50 user and 50 system ticks then
    // fill the whole interval.
    EXPECT_DOUBLE_EQ(r->total, 1.0);
    EXPECT_DOUBLE_EQ(r->user, 0.5);
}

TEST(CPUSampler, IdleCoreReadsZeroWhileOthersGiveTheTotals)
{
    // Core 0 has no new ticks, yet the result still exists: that core reads 0.0 and the totals
    // come from core 1's 50 busy of 100.
    auto r = CPUSampler::load({{0, 5, 5, 5, 5}, {1, 0, 0, 0, 0}}, {{0, 5, 5, 5, 5}, {1, 50, 0, 50, 0}}, Width::bits64);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->perCore, (std::vector<double>{0.0, 0.5}));
    EXPECT_DOUBLE_EQ(r->total, 0.5);
}

TEST(CPUSampler, NoTickGivesNothingAndMeasuresOnFromThere)
{
    StatTree t("still");
    t.write(stat("cpu0 10 0 10 80 0 0 0 0 0 0\n").c_str());
    CPUSampler s(t.fs());
    s.sample();
    // Unchanged counters give no reading. The stored counters stay, and the next read is measured
    // from them.
    EXPECT_EQ(s.sample(), std::nullopt);
    t.write(stat("cpu0 20 0 10 90 0 0 0 0 0 0\n").c_str());
    auto r = s.sample();
    ASSERT_TRUE(r);
    // 10 new user ticks of 20 in all.
    EXPECT_DOUBLE_EQ(r->total, 0.5);
}

TEST(CPUSampler, ChangedSetOfCoresPrimesAgain)
{
    StatTree t("hotplug");
    t.write(stat("cpu0 0 0 0 0 0 0 0 0 0 0\ncpu1 0 0 0 0 0 0 0 0 0 0\n").c_str());
    CPUSampler s(t.fs());
    s.sample();
    // Same count, different cores: cpu1 went offline and cpu2 came online.
    t.write(stat("cpu0 10 0 0 10 0 0 0 0 0 0\ncpu2 10 0 0 10 0 0 0 0 0 0\n").c_str());
    // Two cores before and after, but cpu1 became cpu2, so the sampler primes again instead of
    // pairing unlike cores.
    EXPECT_EQ(s.sample(), std::nullopt);
    t.write(stat("cpu0 20 0 0 20 0 0 0 0 0 0\ncpu2 10 0 0 30 0 0 0 0 0 0\n").c_str());
    auto r = s.sample();
    ASSERT_TRUE(r);
    // cpu0 is 10 user of 20 ticks; cpu2 only idles.
    EXPECT_EQ(r->perCore, (std::vector<double>{0.5, 0.0}));
}

TEST(CPUSampler, UnreadableCountersKeepThePreviousOnes)
{
    StatTree t("broken");
    t.write(stat("cpu0 0 0 0 0 0 0 0 0 0 0\ncpu1 0 0 0 0 0 0 0 0 0 0\n").c_str());
    CPUSampler s(t.fs());
    s.sample();
    // A short row, a non-numeric field and a file with no core lines each give no reading and
    // leave the stored counters alone.
    for (const char* broken : {"cpu0 10 0 0 10 0 0 0 0 0 0\ncpu1 5 3\n", "cpu0 10 0 0 10\ncpu1 x 0 0 10\n", ""}) {
        t.write(stat(broken).c_str());
        EXPECT_EQ(s.sample(), std::nullopt) << broken;
    }
    // The next good read reports the whole interval since the last good one.
    t.write(stat("cpu0 30 0 0 10 0 0 0 0 0 0\ncpu1 0 0 0 40 0 0 0 0 0 0\n").c_str());
    auto r = s.sample();
    ASSERT_TRUE(r);
    // Measured from the all-zero read: cpu0 adds 30 user and 10 idle, cpu1 adds 40 idle, so the
    // total is 30 of 80.
    EXPECT_DOUBLE_EQ(r->total, 30.0 / 80);
}

TEST(CPUSampler, MissingStatFileIsNoReading)
{
    CPUSampler s(platform::SysFs((testenv::scratchDir() + "/cpu-none").toStdString()));
    // With no stat file, both the raw read and the sample give nothing.
    EXPECT_EQ(s.readTicks(), std::nullopt);
    EXPECT_EQ(s.sample(), std::nullopt);
}

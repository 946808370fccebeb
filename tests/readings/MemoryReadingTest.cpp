#include "readings/MemoryReading.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint64_t KiB = 1024;

// Writes a tree of files (kernel path → content) under a fresh folder and returns its SysFs.
platform::SysFs tree(const char* name, const std::map<QString, QByteArray>& files)
{
    const QString root = testenv::scratchDir() + "/mem-" + name;
    QDir().mkpath(root);
    for (const auto& [path, bytes] : files) {
        QDir().mkpath(QFileInfo(root + path).absolutePath());
        QFile f(root + path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    return platform::SysFs(root.toStdString());
}

const QByteArray kMeminfo = "MemTotal:        1000000 kB\n"
                            "MemFree:          200000 kB\n"
                            "MemAvailable:     520000 kB\n"
                            "Buffers:           10000 kB\n"
                            "Cached:           300000 kB\n"
                            "SwapCached:            0 kB\n"
                            "SwapTotal:          2048 kB\n"
                            "SwapFree:            512 kB\n"
                            "Zswap:              4000 kB\n"
                            "Shmem:             20000 kB\n"
                            "SReclaimable:      30000 kB\n"
                            "SUnreclaim:        15000 kB\n"
                            "KernelStack:        3000 kB\n"
                            "PageTables:         2000 kB\n";

}  // namespace

TEST(MemoryReading, CategoriesAddUpToTheTotal)
{
    auto fs = tree("full", {
        {"/proc/meminfo", kMeminfo},
        // orig_data_size compr_data_size mem_used_total …: 4000 KiB held by zram.
        {"/sys/block/zram0/mm_stat", "8192000 3000000 4096000 0 4096000 10 0 0 0\n"},
        {"/sys/block/vda/size", "100\n"},
        {"/proc/self/status", "Name:\tkestrova\nVmRSS:\t    9000 kB\nRssAnon:\t    1500 kB\nVmSwap:\t     100 kB\n"},
    });
    auto r = MemoryReading::read(fs);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->total, 1000000 * KiB);
    EXPECT_EQ(r->cached, 320000 * KiB);      // buffers + page cache + reclaimable slab − shared memory
    EXPECT_EQ(r->wired, 20000 * KiB);        // unreclaimable slab + kernel stacks + page tables
    EXPECT_EQ(r->compressed, 8000 * KiB);    // zswap + zram
    EXPECT_EQ(r->used, 480000 * KiB);        // everything that is neither free nor cache
    EXPECT_EQ(r->free, 200000 * KiB);
    EXPECT_EQ(r->used + *r->cached + *r->free, r->total);
    EXPECT_EQ(r->appFootprint, 1600 * KiB);  // anonymous resident + swapped out
}

TEST(MemoryReading, KernelMemoryBeyondTheTotalCapsUsedAndFallsBackToTheFreeCount)
{
    // Each part within the memory, together past it.
    auto fs = tree("over", {{"/proc/meminfo", "MemTotal: 1000000 kB\nMemFree: 100000 kB\nSUnreclaim: 700000 kB\nZswap: 500000 kB\n"}});
    auto r = MemoryReading::read(fs);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->used, r->total);
    EXPECT_EQ(r->free, 100000 * KiB);
    EXPECT_EQ(r->appFootprint, 0u);  // no status file: the reading stands without it
}

// Our own footprint counts swapped-out pages, so it may pass the memory but not memory and swap
// together (1,002,048 kB here); beyond that, or past counting in bytes, it is the failure value 0.
TEST(MemoryReading, OwnFootprintBeyondMemoryAndSwapIsZero)
{
    const struct {
        const char* residentKB;
        const char* swappedKB;
        uint64_t expectedKB;
    } rows[] = {
        {"1000000", "2048", 1002048},
        {"1000000", "2049", 0},
        {"12884901888", "0", 0},
        {"99999999999999999999", "100", 0},  // a resident count past any number: not the swapped part alone
        {"9007199254740992", "9007199254740993", 0},  // 2^63 bytes and a kilobyte more: the sum would wrap to 1 kB
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(n);
        auto fs = tree(("own-" + std::to_string(n++)).c_str(),
                       {{"/proc/meminfo", kMeminfo},
                        {"/proc/self/status", QByteArray("RssAnon:\t") + r.residentKB + " kB\nVmSwap:\t" + r.swappedKB + " kB\n"}});
        auto reading = MemoryReading::read(fs);
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->appFootprint, r.expectedKB * KiB);
    }
}

// The lines of kMeminfo's kind each sum is made of, with the line `key` holding `value` instead, or
// without it for an empty value.
std::string meminfoWith(const std::string& key, const std::string& value)
{
    std::string text = "MemTotal: 1000000 kB\nMemFree: 100000 kB\nBuffers: 10000 kB\nCached: 300000 kB\n"
                       "Shmem: 20000 kB\nSReclaimable: 30000 kB\nSUnreclaim: 15000 kB\nKernelStack: 3000 kB\n"
                       "PageTables: 2000 kB\nZswap: 4000 kB\n";
    const size_t at = key.empty() ? std::string::npos : text.find(key + ":");
    if (at == std::string::npos) return text;
    const size_t end = text.find('\n', at);
    if (value.empty()) text.erase(at, end + 1 - at);
    else text.replace(at, end - at, key + ": " + value);
    return text;
}

// Every figure is memory the machine has: one beyond its total is a broken counter and absent, never
// wrapped or shown as is, and counts toward `used` as a missing line would. So is a sum with a line
// that could not be read (no number, or 2^54 kB and more, past counting in bytes), whereas a line this
// kernel doesn't give counts 0.
TEST(MemoryReading, FiguresBeyondTheMachinesMemoryAreAbsent)
{
    const std::optional<uint64_t> absent;
    const std::string past = "18014398509481984 kB";  // 2^54 kB
    const struct {
        const char* what;
        std::string meminfo;
        std::vector<std::string> zram;  // each device's mm_stat
        uint64_t usedKB;
        std::optional<uint64_t> cachedKB, wiredKB, compressedKB, freeKB;
    } rows[] = {
        {"cache as large as the memory", "MemTotal: 1000000 kB\nMemFree: 0 kB\nCached: 1000000 kB\n", {}, 0, 1000000, 0, 0, 0},
        {"a kilobyte more", "MemTotal: 1000000 kB\nMemFree: 0 kB\nCached: 1000001 kB\n", {}, 1000000, absent, 0, 0, 0},
        {"three parts of 2^53 kB whose sum wraps",
         "MemTotal: 1000000 kB\nMemFree: 100000 kB\nBuffers: 9007199254740992 kB\nCached: 9007199254740992 kB\n"
         "SReclaimable: 9007199254740992 kB\n",
         {}, 900000, absent, 0, 0, 100000},
        {"64 GB of cache on a 32 GB machine", "MemTotal: 33554432 kB\nMemFree: 1000000 kB\nCached: 67108864 kB\n", {}, 32554432, absent, 0, 0,
         1000000},
        {"kernel memory as large as the memory",
         "MemTotal: 1000000 kB\nMemFree: 100000 kB\nSUnreclaim: 500000 kB\nKernelStack: 300000 kB\nPageTables: 200000 kB\n",
         {}, 1000000, 0, 1000000, 0, 100000},
        {"a kilobyte more",
         "MemTotal: 1000000 kB\nMemFree: 100000 kB\nSUnreclaim: 500000 kB\nKernelStack: 300000 kB\nPageTables: 200001 kB\n",
         {}, 900000, 0, absent, 0, 100000},
        {"compressed as large as the memory", "MemTotal: 1000000 kB\nMemFree: 0 kB\nZswap: 500000 kB\n",
         {"1 1 512000000 0 0 0 0 0 0\n"}, 1000000, 0, 0, 1000000, 0},
        {"a byte more", "MemTotal: 1000000 kB\nMemFree: 0 kB\nZswap: 500000 kB\n", {"1 1 512000001 0 0 0 0 0 0\n"}, 1000000, 0, 0, absent, 0},
        {"two compressed devices whose sum wraps to 10 bytes", "MemTotal: 1000000 kB\nMemFree: 100000 kB\n",
         {"1 1 9223372036854775813 0 0 0 0 0 0\n", "1 1 9223372036854775813 0 0 0 0 0 0\n"}, 900000, 0, 0, absent, 100000},
        {"a free count past the memory", "MemTotal: 1000000 kB\nMemFree: 1000001 kB\nSUnreclaim: 1000000 kB\n", {}, 1000000, 0, 1000000, 0, absent},
        {"every line read", meminfoWith("", ""), {"1 1 1024000 0 0 0 0 0 0\n"}, 580000, 320000, 20000, 5000, 100000},
        {"no cache line on this kernel", meminfoWith("Cached", ""), {}, 880000, 20000, 20000, 4000, 100000},
        {"a cache line that is no number", meminfoWith("Cached", "lots kB"), {}, 900000, absent, 20000, 4000, 100000},
        {"a cache line past counting", meminfoWith("Cached", past), {}, 900000, absent, 20000, 4000, 100000},
        {"a buffers line past counting", meminfoWith("Buffers", past), {}, 900000, absent, 20000, 4000, 100000},
        {"a reclaimable slab line that is no number", meminfoWith("SReclaimable", "-1 kB"), {}, 900000, absent, 20000, 4000, 100000},
        {"a shared memory line past counting", meminfoWith("Shmem", past), {}, 900000, absent, 20000, 4000, 100000},
        {"an unreclaimable slab line that is no number", meminfoWith("SUnreclaim", "kB"), {}, 580000, 320000, absent, 4000, 100000},
        {"a kernel stack line past counting", meminfoWith("KernelStack", past), {}, 580000, 320000, absent, 4000, 100000},
        {"a page table line that is no number", meminfoWith("PageTables", "2000 MB"), {}, 580000, 320000, absent, 4000, 100000},
        {"a zswap line past counting", meminfoWith("Zswap", past), {}, 580000, 320000, 20000, absent, 100000},
        {"a zswap line that is no number", meminfoWith("Zswap", "0x10 kB"), {"1 1 1024000 0 0 0 0 0 0\n"}, 580000, 320000, 20000, absent, 100000},
        {"a compressed device whose figure is no number", meminfoWith("", ""),
         {"1 1 1024000 0 0 0 0 0 0\n", "1 1 many 0 0 0 0 0 0\n"}, 580000, 320000, 20000, absent, 100000},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::map<QString, QByteArray> files{{"/proc/meminfo", QByteArray::fromStdString(row.meminfo)}, {"/sys/block/vda/size", "100\n"}};
        for (size_t i = 0; i < row.zram.size(); ++i)
            files[QStringLiteral("/sys/block/zram%1/mm_stat").arg(i)] = QByteArray::fromStdString(row.zram[i]);
        auto r = MemoryReading::read(tree(("beyond-" + std::to_string(n++)).c_str(), files));
        ASSERT_TRUE(r);
        auto bytes = [](std::optional<uint64_t> kb) { return kb ? std::optional<uint64_t>(*kb * KiB) : std::nullopt; };
        EXPECT_LE(r->used, r->total);
        EXPECT_EQ(r->used, row.usedKB * KiB);
        EXPECT_EQ(r->cached, bytes(row.cachedKB));
        EXPECT_EQ(r->wired, bytes(row.wiredKB));
        EXPECT_EQ(r->compressed, bytes(row.compressedKB));
        EXPECT_EQ(r->free, bytes(row.freeKB));
    }
}

// More memory than any machine holds (2^55 bytes) is no total to judge the other figures by.
TEST(MemoryReading, TotalBeyondAnyMachineGivesNoReading)
{
    auto at = MemoryReading::read(tree("total-bound", {{"/proc/meminfo", "MemTotal: 35184372088832 kB\nMemFree: 1000 kB\n"}}));
    ASSERT_TRUE(at);
    EXPECT_EQ(at->total, uint64_t(1) << 55);
    EXPECT_EQ(MemoryReading::read(tree("total-past", {{"/proc/meminfo", "MemTotal: 35184372088833 kB\nMemFree: 1000 kB\n"}})),
              std::nullopt);
}

TEST(MemoryReading, NoReadingWithoutTheCounters)
{
    EXPECT_EQ(MemoryReading::read(tree("none", {})), std::nullopt);
    EXPECT_EQ(MemoryReading::read(tree("nototal", {{"/proc/meminfo", "MemFree: 100 kB\n"}})), std::nullopt);
    EXPECT_EQ(MemoryReading::read(tree("zero", {{"/proc/meminfo", "MemTotal: 0 kB\nMemFree: 0 kB\n"}})), std::nullopt);
    EXPECT_EQ(MemoryReading::read(tree("folder", {{"/proc/meminfo/x", "MemTotal: 100 kB\n"}})), std::nullopt);
}

TEST(MacPressureReading, LevelAndLabelBoundaries)
{
    struct Case { std::optional<int64_t> percent; std::optional<int64_t> level; const char* label; };
    const Case cases[] = {
        {0, 2, "紧张"}, {9, 2, "紧张"}, {10, 1, "偏高"}, {24, 1, "偏高"},
        {25, 0, "正常"}, {100, 0, "正常"}, {std::nullopt, std::nullopt, "正常"},
    };
    for (const auto& c : cases) {
        MacPressureReading p;
        p.memoryFreePercent = c.percent;
        EXPECT_EQ(p.level(), c.level) << c.percent.value_or(-1);
        EXPECT_EQ(p.levelLabel(), QString::fromUtf8(c.label)) << c.percent.value_or(-1);
    }
}

TEST(MacPressureReading, ReadsPercentSwapAndLoad)
{
    auto fs = tree("pressure", {{"/proc/meminfo", kMeminfo}, {"/proc/loadavg", "0.50 0.25 0.10 2/196 13400\n"}});
    MacPressureReading r = MacPressureReading::read(fs);
    EXPECT_EQ(r.memoryFreePercent, 52);
    EXPECT_EQ(r.swapTotal, 2048 * KiB);
    EXPECT_EQ(r.swapUsed, 1536 * KiB);
    EXPECT_EQ(r.loadAverage, (std::vector<double>{0.5, 0.25, 0.1}));

    // The percent is whole and rounds down, like the kernel's own figure.
    auto low = tree("floor", {{"/proc/meminfo", "MemTotal: 10000 kB\nMemAvailable: 2499 kB\n"}});
    EXPECT_EQ(MacPressureReading::read(low).memoryFreePercent, 24);
}

// The kernel cannot have more available than it has: such a figure gives no percent.
TEST(MacPressureReading, AvailableBeyondTheMemoryGivesNoPercent)
{
    const struct {
        const char* meminfo;
        std::optional<int64_t> percent;
    } rows[] = {
        {"MemTotal: 1000000 kB\nMemAvailable: 1000000 kB\n", 100},
        {"MemTotal: 1000000 kB\nMemAvailable: 1000001 kB\n", std::nullopt},
        {"MemTotal: 1000000 kB\nMemAvailable: 9007199254740992 kB\n", std::nullopt},
        {"MemTotal: 35184372088832 kB\nMemAvailable: 35184372088832 kB\n", 100},
        {"MemTotal: 35184372088833 kB\nMemAvailable: 35184372088833 kB\n", std::nullopt},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.meminfo);
        auto fs = tree(("available-" + std::to_string(n++)).c_str(), {{"/proc/meminfo", row.meminfo}});
        EXPECT_EQ(MacPressureReading::read(fs).memoryFreePercent, row.percent);
    }
}

TEST(MacPressureReading, MissingPartsDegradeFieldByField)
{
    MacPressureReading none = MacPressureReading::read(tree("pressure-none", {}));
    EXPECT_EQ(none, MacPressureReading{});

    auto partial = tree("pressure-partial", {{"/proc/meminfo", "MemTotal: 1000 kB\nSwapTotal: 100 kB\n"},
                                             {"/proc/loadavg", "1.5 x 0.2\n"}});
    MacPressureReading r = MacPressureReading::read(partial);
    EXPECT_EQ(r.memoryFreePercent, std::nullopt);
    EXPECT_EQ(r.swapTotal, 0u);
    EXPECT_EQ(r.loadAverage, (std::vector<double>{1.5}));
}

TEST(MemoryReader, ZramDevicesThatComeAndGoAreFollowed)
{
    const QString root = testenv::scratchDir() + "/mem-zram-come-go";
    auto fs = tree("zram-come-go", {{"/proc/meminfo", kMeminfo}, {"/sys/block/vda/size", "100\n"}});
    MemoryReader reader(fs);
    const uint64_t zswap = 4000 * KiB;
    ASSERT_TRUE(reader.memory());
    EXPECT_EQ(reader.memory()->compressed, zswap);

    QDir().mkpath(root + "/sys/block/zram0");
    QFile stat(root + "/sys/block/zram0/mm_stat");
    ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
    stat.write("8192000 3000000 2048000 0 2048000 10 0 0 0\n");
    stat.close();
    EXPECT_EQ(reader.memory()->compressed, zswap + 2048000);

    ASSERT_TRUE(QDir(root + "/sys/block/zram0").removeRecursively());
    EXPECT_EQ(reader.memory()->compressed, zswap);
}

TEST(MemoryReader, PressureRightAfterMemorySharesItsRead)
{
    const QString root = testenv::scratchDir() + "/mem-shared";
    auto rewrite = [&](const QByteArray& meminfo) {
        QFile f(root + "/proc/meminfo");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(meminfo);
    };
    auto fs = tree("shared", {{"/proc/meminfo", "MemTotal: 1000000 kB\nMemFree: 100000 kB\nMemAvailable: 500000 kB\n"}});
    MemoryReader reader(fs);
    EXPECT_EQ(reader.pressure().memoryFreePercent, 50);  // alone: reads the file

    ASSERT_TRUE(reader.memory());
    rewrite("MemTotal: 1000000 kB\nMemFree: 100000 kB\nMemAvailable: 300000 kB\n");
    EXPECT_EQ(reader.pressure().memoryFreePercent, 50);  // the memory reading's text
    EXPECT_EQ(reader.pressure().memoryFreePercent, 30);  // used once; then the file again
}

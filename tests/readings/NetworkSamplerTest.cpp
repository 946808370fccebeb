/*
 * Tests the counter-difference rule and per-bucket sums of InterfaceCounterTracker, then
 * NetworkSampler itself. The bucketing and counter reading use a fixed sysfs fixture, and the
 * sampling tests use scratch trees that NetTree rewrites between samples, with a FakeClock setting
 * the time. Each sampler test first primes with a sample that returns nothing, then changes
 * counters and advances the clock before every later sample. A NetworkReading is compared as Wi-Fi
 * received and sent rates, cellular received and sent rates, then the Wi-Fi and cellular byte
 * totals counted since priming.
 */
#include "readings/NetworkSampler.h"
#include "TestEnvironment.h"
#include "testing/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The boundary the 32-bit wrap rule tests against.
constexpr uint64_t twoTo31 = uint64_t(1) << 31;

// For 32-bit counters a drop counts as a wrap only when the old value exceeds 2^31 and the new one
// is below it; otherwise the new value is taken whole as a restart. For example, 4'294'967'000 to
// 704 gives 296 up to 2^32 plus 704, which is 1000. A 64-bit counter that drops always counts as a
// restart.
TEST(InterfaceCounterTracker, WrapRule)
{
    struct Case {
        uint64_t old, now;
        CounterWidth width;
        uint64_t delta;
    } cases[] = {
        {500, 1500, CounterWidth::bits32, 1000},
        {7, 7, CounterWidth::bits32, 0},
        {4'294'967'000, 704, CounterWidth::bits32, 1000},                      // wrapped once
        {3'000'000'000, 2'500'000'000, CounterWidth::bits32, 2'500'000'000},   // new value not below 2^31
        {3'000'000'000, 2'000'000'000, CounterWidth::bits32, 3'294'967'296},   // 2e9 is below 2^31: a wrap
        {twoTo31, 10, CounterWidth::bits32, 10},                               // old must exceed 2^31
        {twoTo31 + 1, 10, CounterWidth::bits32, twoTo31 + 9},
        {4'294'967'295, twoTo31, CounterWidth::bits32, twoTo31},
        {4'294'967'000, 704, CounterWidth::bits64, 704},  // a wide counter only restarts
        {uint64_t(1) << 40, 100, CounterWidth::bits64, 100},
    };
    for (const auto& c : cases) {
        // Names the failing pair in the output, since all cases share one assertion.
        SCOPED_TRACE(testing::Message() << c.old << " -> " << c.now);
        EXPECT_EQ(InterfaceCounterTracker::delta(c.old, c.now, c.width), c.delta);
    }
}

TEST(InterfaceCounterTracker, SumsPerBucketAndSkipsNewInterfaces)
{
    using B = InterfaceBucket;
    InterfaceCounterTracker t;
    // With nothing known before, there is nothing to compare, so an empty update also gives no
    // value.
    EXPECT_EQ(t.update({}), std::nullopt);
    EXPECT_EQ(t.update({{"wlp2s0", {B::wifi, 100, 10}}}), std::nullopt);  // nothing counted before
    // wlp2s0 moves by 150-100 received and 30-10 sent. wwan0 is seen for the first time here, so
    // it adds nothing yet.
    EXPECT_EQ(t.update({{"wlp2s0", {B::wifi, 150, 30}}, {"wwan0", {B::cellular, 5, 5}}}),
              (InterfaceDeltas{50, 20, 0, 0}));
    // wwan0 moves 5→8 and 5→9, giving 3 and 4 in the cellular slots.
    EXPECT_EQ(t.update({{"wwan0", {B::cellular, 8, 9}}}), (InterfaceDeltas{0, 0, 3, 4}));
    // wlp2s0 went away and was forgotten: when it comes back it starts afresh.
    EXPECT_EQ(t.update({{"wlp2s0", {B::wifi, 1000, 1000}}, {"wwan0", {B::cellular, 8, 9}}}), InterfaceDeltas{});
}

TEST(NetworkSampler, BucketsFromKernelFacts)
{
    // A prepared sysfs tree whose interfaces differ only in the kernel facts that decide their
    // bucket.
    platform::SysFs fs((testenv::fixtures() + "/netgpu/net").toStdString());
    const std::pair<const char*, std::optional<InterfaceBucket>> rows[] = {
        {"wlp2s0", InterfaceBucket::wifi},               // wireless
        {"enp3s0", InterfaceBucket::wifi},               // PCI Ethernet
        {"enx00e04c680001", InterfaceBucket::wifi},      // USB Ethernet
        {"wwan0", InterfaceBucket::cellular},            // modem, raw IP
        {"wwp0s20f0u6i12", InterfaceBucket::cellular},   // USB modem that looks like Ethernet
        {"lo", std::nullopt},
        {"docker0", std::nullopt},
        {"veth3f2a1b0", std::nullopt},
        {"ifb0", std::nullopt},
        {"tun0", std::nullopt},
    };
    for (const auto& [name, bucket] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NetworkSampler::interfaceBucket(fs, name), bucket);
    }

    // Reads the whole fixture list in one pass.
    auto counters = NetworkSampler::readCounters(fs);
    ASSERT_TRUE(counters);
    std::vector<std::string> names;
    for (const auto& [name, c] : *counters) names.push_back(name);
    // Only bucketed interfaces are returned, and they come in name order; lo, bridges, veths, ifb
    // and tun are absent.
    EXPECT_EQ(names, (std::vector<std::string>{"enp3s0", "enx00e04c680001", "wlp2s0", "wwan0", "wwp0s20f0u6i12"}));
    // enp3s0's counters are read as 64-bit.
    EXPECT_EQ(counters->at("enp3s0"),
              (InterfaceCounters{InterfaceBucket::wifi, 123'456'789'012, 98'765'432, CounterWidth::bits64}));

    // A root with no interface list gives no value at all, not an empty map.
    EXPECT_EQ(NetworkSampler::readCounters(platform::SysFs("/nonexistent-root")), std::nullopt);
}

// A machine with interfaces whose counters the test changes between samples.
class NetTree {
public:
    // Each test names its own tree, so trees under the shared scratch directory do not collide.
    explicit NetTree(const QString& name) : root_(testenv::scratchDir() + "/" + name) {}
    std::string root() const { return root_.toStdString(); }

    // The first call for a name creates its type, uevent and device link; every call rewrites both
    // byte counters.
    void set(const QString& name, uint64_t received, uint64_t sent, const char* devtype = nullptr)
    {
        const QString dir = root_ + "/sys/class/net/" + name;
        // An existing interface keeps its uevent, so passing a devtype here later changes nothing;
        // replace() is needed to change the kind.
        if (!QFileInfo::exists(dir)) {
            QDir().mkpath(dir + "/statistics");
            put(dir + "/type", "1\n");
            // DEVTYPE is written only when given, so a null devtype leaves a uevent with just
            // INTERFACE.
            put(dir + "/uevent", QByteArray(devtype ? QByteArray("DEVTYPE=") + devtype + "\n" : "") + "INTERFACE=" +
                                     name.toUtf8() + "\n");
            ASSERT_EQ(::symlink("../../../0000:00:03.0", (dir + "/device").toLocal8Bit().constData()), 0);
        }
        put(dir + "/statistics/rx_bytes", QByteArray::number(qulonglong(received)) + "\n");
        put(dir + "/statistics/tx_bytes", QByteArray::number(qulonglong(sent)) + "\n");
    }

    // Deleting the folder makes the interface vanish from the next listing.
    void remove(const QString& name) { ASSERT_TRUE(QDir(root_ + "/sys/class/net/" + name).removeRecursively()); }

    // Another interface under the same name: made beside the old one, then put in its place.
    void replace(const QString& name, uint64_t received, uint64_t sent, const char* devtype = nullptr)
    {
        set(name + ".new", received, sent, devtype);
        // The old folder goes first so the rename can take its name.
        remove(name);
        ASSERT_TRUE(QDir().rename(root_ + "/sys/class/net/" + name + ".new", root_ + "/sys/class/net/" + name));
    }

    // A file where the interface folder should be: the list cannot be read.
    void breakList()
    {
        // The real folder is kept aside, so mendList() can bring back the same interfaces.
        ASSERT_TRUE(QDir().rename(root_ + "/sys/class/net", root_ + "/sys/class/net.away"));
        put(root_ + "/sys/class/net", "");
    }
    void mendList()
    {
        ASSERT_TRUE(QFile::remove(root_ + "/sys/class/net"));
        ASSERT_TRUE(QDir().rename(root_ + "/sys/class/net.away", root_ + "/sys/class/net"));
    }

private:
    // Truncates on every write, so a shorter number leaves no old digits behind.
    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QString root_;
};

TEST(NetworkSampler, FirstSamplePrimesThenRatesOverTheInterval)
{
    NetTree tree("net-rates");
    tree.set("eth0", 1000, 500);
    platform::FakeClock clock;
    NetworkSampler s(platform::SysFs(tree.root()), clock);
    // The first sample only records counters and time, so it has nothing to report.
    EXPECT_EQ(s.sample(), std::nullopt);

    clock.advance(2);
    tree.set("eth0", 3000, 1500);
    // Over 2 s, eth0 received 2000 and sent 1000 bytes: 1000 and 500 per second, and 3000 bytes
    // counted in all.
    EXPECT_EQ(s.sample(), (NetworkReading{1000, 500, 0, 0, 3000, 0}));

    clock.advance(1);
    tree.set("eth0", 4000, 1500);
    tree.set("wwan0", 10, 10, "wwan");  // new: counted from the next sample on
    // eth0 adds 1000 received bytes in 1 s, bringing the Wi-Fi total to 4000.
    EXPECT_EQ(s.sample(), (NetworkReading{1000, 0, 0, 0, 4000, 0}));

    clock.advance(0.5);
    tree.set("wwan0", 110, 60);
    // Over 0.5 s, wwan0 moved 100 received and 50 sent: 200 and 100 per second, and 150 cellular
    // bytes in total.
    EXPECT_EQ(s.sample(), (NetworkReading{0, 0, 200, 100, 4000, 150}));
}

TEST(NetworkSampler, InterfacesThatComeGoOrChangeKindUnderTheSameNameAreFollowed)
{
    NetTree tree("net-come-go");
    tree.set("eth0", 1000, 0);
    tree.set("usb0", 0, 0);
    platform::FakeClock clock;
    NetworkSampler s(platform::SysFs(tree.root()), clock);
    EXPECT_EQ(s.sample(), std::nullopt);

    struct Step {
        const char* what;
        std::function<void()> change;
        NetworkReading reading;
    };
    // usb0 starts at zero, so its removal changes nothing in the first step. In the last step usb0
    // appears in both samples, so its bytes are compared against 700/600 and go to the Wi-Fi
    // bucket it now has: 100 received, which makes the Wi-Fi total 2100 while the cellular total
    // stays 300.
    const Step steps[] = {
        {"the adapter pulled out", [&] { tree.set("eth0", 2000, 0); tree.remove("usb0"); }, {1000, 0, 0, 0, 1000, 0}},
        // A new interface counts from the next sample on.
        {"back as a modem", [&] { tree.set("eth0", 3000, 0); tree.replace("usb0", 500, 500, "wwan"); },
         {1000, 0, 0, 0, 2000, 0}},
        {"the modem counted", [&] { tree.set("usb0", 700, 600); }, {0, 0, 200, 100, 2000, 300}},
        {"swapped for a wired adapter, the names unchanged", [&] { tree.replace("usb0", 800, 600); },
         {100, 0, 0, 0, 2100, 300}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // One second per step makes every rate equal its byte difference.
        clock.advance(1);
        EXPECT_EQ(s.sample(), step.reading);
    }
}

TEST(NetworkSampler, AWideCounterThatGoesBackRestartedWithoutPhantomTraffic)
{
    NetTree tree("net-restart");
    tree.set("eth0", 3'000'000'000, 4'294'967'000);
    platform::FakeClock clock;
    NetworkSampler s(platform::SysFs(tree.root()), clock);
    s.sample();
    clock.advance(1);
    tree.set("eth0", 500, 704);
    // Under the 32-bit rule the sent counter would count as a 1000-byte wrap; as a wide counter
    // both values count as restarts and are taken whole: 500 + 704 = 1204.
    EXPECT_EQ(s.sample(), (NetworkReading{500, 704, 0, 0, 1204, 0}));
}

TEST(NetworkSampler, NoTimePassedGivesNothingAndThoseBytesAreNotCounted)
{
    NetTree tree("net-same-instant");
    tree.set("eth0", 0, 0);
    platform::FakeClock clock;
    NetworkSampler s(platform::SysFs(tree.root()), clock);
    s.sample();
    clock.advance(1);
    tree.set("eth0", 100, 0);
    // Counts eth0's first 100 bytes at t = 1.
    s.sample();
    tree.set("eth0", 1100, 0);
    // The clock has not moved since the last sample, so no rate can be formed. The 1000 bytes seen
    // at this instant are left out of the total, which stays at 100.
    EXPECT_EQ(s.sample(), std::nullopt);
    EXPECT_EQ(s.wifiTotal(), 100u);

    clock.advance(1);
    tree.set("eth0", 1200, 0);
    // The baseline is now 1100, so only 100 more bytes count, and the total becomes 200.
    EXPECT_EQ(s.sample(), (NetworkReading{100, 0, 0, 0, 200, 0}));
}

TEST(NetworkSampler, UnreadableListKeepsStateSoTheNextSampleSpansTheGap)
{
    NetTree tree("net-unreadable");
    tree.set("eth0", 0, 0);
    platform::FakeClock clock;
    NetworkSampler s(platform::SysFs(tree.root()), clock);
    s.sample();
    // Copies are kept to show that a failed read leaves the sampler untouched.
    const auto tracker = s.tracker();
    const auto previous = s.previousTime();

    clock.advance(1);
    tree.breakList();
    EXPECT_EQ(s.sample(), std::nullopt);
    EXPECT_EQ(s.tracker(), tracker);
    EXPECT_EQ(s.previousTime(), previous);

    clock.advance(1);
    tree.mendList();
    tree.set("eth0", 400, 200);
    // The last good sample was 2 s earlier, so 400 and 200 bytes give 200 and 100 per second, and
    // 600 bytes in total.
    EXPECT_EQ(s.sample(), (NetworkReading{200, 100, 0, 0, 600, 0}));
}

}  // namespace

#include "SpeedTestSupport.h"
#include "speedtest/SpeedTest.h"

#include "TestEnvironment.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

using namespace speedtest;
using Phase = SpeedTest::Phase;

namespace {

class RunTest : public ::testing::Test {
protected:
    RunTest()
    {
        env.endpoints = sttest::testEndpoints();
        env.http = loop.http;
        env.timing = {0.8, 0.25, 0.05, 60};
        env.probeTimeout = 1;
        env.currentNetwork = [] { return QStringLiteral("有线网络"); };
        env.history = &history;
    }
    bool runToEnd(SpeedTest& test, int limitMs = 20000)
    {
        return sttest::spinUntil([&] { return !test.phase().isRunning(); }, limitMs);
    }
    void hang(const std::string& host)
    {
        speedserver::Faults f;
        f.hang = true;
        loop.host(host).setFaults(f);
    }

    sttest::Loopback loop;
    platform::Settings settings{testenv::testPath(QStringLiteral("settings.conf"))};
    SpeedTestHistory history{settings};
    SpeedTest::Environment env;
};

TEST_F(RunTest, FinishedTestLeavesItsRecord)
{
    ASSERT_TRUE(sttest::curlReady);
    SpeedTest test(env);
    std::vector<Phase::Kind> phases;
    QObject::connect(&test, &SpeedTest::changed, [&](quint64 f) {
        if (f & SpeedTest::Field::phase) phases.push_back(test.phase().kind);
    });
    test.start(NetworkTestRoute::mainland, false);
    EXPECT_EQ(test.phase().kind, Phase::latency);
    EXPECT_EQ(test.latencies().size(), 5u);
    ASSERT_TRUE(runToEnd(test));
    EXPECT_EQ(phases, (std::vector<Phase::Kind>{Phase::latency, Phase::download, Phase::upload, Phase::done}));
    EXPECT_EQ(test.phase().kind, Phase::done);
    ASSERT_TRUE(test.finishedRecord());
    const auto& r = *test.finishedRecord();
    EXPECT_EQ(r.route, NetworkTestRoute::mainland);
    EXPECT_EQ(r.metered, false);
    EXPECT_EQ(r.probeCount, 4);
    EXPECT_EQ(r.probeFailures, 0);
    EXPECT_TRUE(r.latency);
    EXPECT_TRUE(r.upload);
    EXPECT_EQ(r.network, QStringLiteral("有线网络"));
    EXPECT_EQ(r.bytesUsed, test.bytesUsed());
    EXPECT_GT(r.bytesUsed, 0);
    EXPECT_LE(r.bytesUsed, 128'000'000);
    EXPECT_EQ(test.liveSpeed(), 0);
    ASSERT_EQ(history.records().size(), 1u);
    EXPECT_EQ(history.records()[0], r);
    for (const auto& e : test.latencies()) EXPECT_TRUE(e.milliseconds) << e.id.toStdString();
}

TEST_F(RunTest, NoDownloadMeansFailureAndNothingStored)
{
    speedserver::Faults down;
    down.status = 503;
    loop.host("maker.test").setFaults("/kestrova-speed/v1/down", down);
    SpeedTest test(env);
    test.start(NetworkTestRoute::mainland, false);
    ASSERT_TRUE(runToEnd(test));
    EXPECT_EQ(test.phase(), (Phase{Phase::failed, QStringLiteral("连不上测速服务器，请检查网络后重试。")}));
    EXPECT_FALSE(test.finishedRecord());
    EXPECT_FALSE(test.download());
    EXPECT_TRUE(history.records().empty());
}

TEST_F(RunTest, RejectedUploadEndsPartial)
{
    speedserver::Faults refused;
    refused.status = 403;
    loop.host("maker.test").setFaults("/kestrova-speed/v1/up", refused);
    SpeedTest test(env);
    test.start(NetworkTestRoute::mainland, false);
    ASSERT_TRUE(runToEnd(test));
    EXPECT_EQ(test.phase().kind, Phase::partial);
    ASSERT_TRUE(test.finishedRecord());
    EXPECT_FALSE(test.finishedRecord()->upload);
    EXPECT_GT(test.finishedRecord()->bytesUsed, std::int64_t(test.download().has_value()));
    EXPECT_EQ(history.records().size(), 1u);
}

TEST_F(RunTest, FailedProbesStillLeadToTransfers)
{
    for (const char* h : {"baidu.test", "wechat.test", "taobao.test", "douyin.test"}) hang(h);
    speedserver::Faults f;
    f.status = 404;
    loop.host("maker.test").setFaults("/kestrova-speed/v1/ping", f);
    SpeedTest test(env);
    test.start(NetworkTestRoute::mainland, false);
    ASSERT_TRUE(runToEnd(test));
    ASSERT_TRUE(test.finishedRecord());
    EXPECT_FALSE(test.finishedRecord()->latency);
    EXPECT_EQ(test.finishedRecord()->probeCount, 4);
    EXPECT_EQ(test.finishedRecord()->probeFailures, 4);
}

TEST_F(RunTest, OnlyTheServerFailing)
{
    speedserver::Faults unavailable;
    unavailable.status = 503;
    loop.host("maker.test").setFaults("/kestrova-speed/v1/ping", unavailable);
    SpeedTest test(env);
    test.start(NetworkTestRoute::mainland, false);
    ASSERT_TRUE(runToEnd(test));
    ASSERT_TRUE(test.finishedRecord());
    EXPECT_FALSE(test.finishedRecord()->latency);
    EXPECT_EQ(test.finishedRecord()->probeFailures, 0);
}

TEST_F(RunTest, StartWhileRunningIsIgnoredAndResetStopsAtOnce)
{
    hang("google.test");  // keeps the latency phase open
    SpeedTest test(env);
    test.start(NetworkTestRoute::international, false);
    const auto task = test.task();
    sttest::spinFor(100);
    test.start(NetworkTestRoute::mainland, true);
    EXPECT_EQ(test.route(), NetworkTestRoute::international);
    EXPECT_EQ(test.task(), task);

    test.reset();
    EXPECT_EQ(test.phase().kind, Phase::idle);
    EXPECT_TRUE(test.latencies().empty());
    EXPECT_EQ(test.task(), 0u);
    sttest::spinFor(1500);  // late probe results would land here
    EXPECT_EQ(test.phase().kind, Phase::idle);
    EXPECT_TRUE(test.latencies().empty());

    loop.host("google.test").clearFaults();
    loop.host("intl.test").setSendRate(2'000'000);
    env.timing.duration = 5;
    SpeedTest slow(env);
    slow.start(NetworkTestRoute::international, false);
    ASSERT_TRUE(sttest::spinUntil([&] { return slow.phase().kind == Phase::download; }));
    sttest::spinFor(300);
    slow.reset();
    sttest::spinFor(500);
    EXPECT_EQ(slow.phase().kind, Phase::idle);
    EXPECT_EQ(slow.bytesUsed(), 0);
    EXPECT_EQ(slow.liveSpeed(), 0);
    EXPECT_TRUE(history.records().empty());
}

TEST_F(RunTest, MeteredOrMainlandTestsStayWithinTheBudget)
{
    env.timing.duration = 20;
    SpeedTest test(env);
    test.start(NetworkTestRoute::international, true);
    ASSERT_TRUE(runToEnd(test, 60000));
    EXPECT_EQ(test.phase().kind, Phase::done);
    auto& server = loop.host("intl.test");
    EXPECT_LE(server.requests("/__down"), 16 + 1);  // plus the latency probe's HEAD
    EXPECT_LE(server.requests("/__up"), 16);
    EXPECT_LE(test.bytesUsed(), 128'000'000);
}

TEST_F(RunTest, FullLengthRunWithTheRealClock)
{
    // Eight seconds each way, as shipped; the server is paced to keep the machine's load modest.
    env.timing = TransferTiming{};
    env.probeTimeout = 4;
    loop.host("intl.test").setSendRate(10'000'000);
    loop.host("intl.test").setReadRate(10'000'000);
    SpeedTest test(env);
    test.start(NetworkTestRoute::international, false);
    ASSERT_TRUE(runToEnd(test, 30000));
    EXPECT_EQ(test.phase().kind, Phase::done);
    ASSERT_TRUE(test.finishedRecord() && test.download() && test.upload());
    // Never faster than the paced server (a busy machine only measures less).
    EXPECT_GT(*test.download(), 0);
    EXPECT_LE(*test.download(), 11'500'000);
    EXPECT_EQ(test.finishedRecord()->metered, false);
    EXPECT_EQ(history.records().size(), 1u);
}

}  // namespace

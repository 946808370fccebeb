#include "SpeedTestSupport.h"
#include "speedtest/SpeedTestTransfer.h"

#include <gtest/gtest.h>

using namespace speedtest;

namespace {

class TransferTest : public ::testing::Test {
protected:
    struct Outcome {
        bool finished = false;
        std::int64_t total = 0;
        std::optional<double> rate;
        int liveCalls = 0;
    };

    // Short clock: 1.5 s to the deadline, a quarter-second warm-up, 50 ms ticks.
    TransferTiming timing{1.5, 0.25, 0.05, 60};

    Outcome run(TransferDirection direction, bool unlimited, NetworkTestRoute route = NetworkTestRoute::mainland)
    {
        SpeedTestTransfer transfer(sttest::testEndpoints(), loop.http, timing);
        Outcome out;
        SpeedTestTransfer::Callbacks cb;
        cb.live = [&](double) { ++out.liveCalls; };
        cb.finished = [&](std::int64_t total, std::optional<double> rate) {
            out.finished = true;
            out.total = total;
            out.rate = rate;
        };
        transfer.start({route, direction, 64'000'000, unlimited, false}, std::move(cb));
        EXPECT_TRUE(sttest::spinUntil([&] { return out.finished; }, 30000));
        return out;
    }
    std::string downPath(NetworkTestRoute route = NetworkTestRoute::mainland)
    {
        return route == NetworkTestRoute::mainland ? "/kestrova-speed/v1/down" : "/__down";
    }

    sttest::Loopback loop;
};

TEST_F(TransferTest, LimitedDownloadStopsAtTheBudget)
{
    ASSERT_TRUE(sttest::curlReady);
    timing.duration = 20;  // the budget, not the deadline, ends it
    const auto out = run(TransferDirection::download, false);
    EXPECT_EQ(out.total, 64'000'000);
    EXPECT_TRUE(out.rate);
    EXPECT_EQ(loop.host("maker.test").requests(downPath()), 16);
}

TEST_F(TransferTest, LimitedUploadSendsAtMostSixteenBodies)
{
    timing.duration = 20;
    const auto out = run(TransferDirection::upload, false);
    EXPECT_EQ(out.total, 64'000'000);
    EXPECT_TRUE(out.rate);
    // Counted on send: the server may still be reading the last bodies when the transfer stops.
    auto& server = loop.host("maker.test");
    EXPECT_TRUE(sttest::spinUntil([&] { return server.bodyBytesRead() >= 64'000'000; }, 5000));
    EXPECT_EQ(server.bodyBytesRead(), 64'000'000);
    EXPECT_EQ(server.requests("/kestrova-speed/v1/up"), 16);
}

TEST_F(TransferTest, UnacceptedDownloadsCountNothingAndAreNotReplaced)
{
    speedserver::Faults partial;
    partial.status = 206;
    speedserver::Faults wrongType;
    wrongType.contentType = "text/plain";
    speedserver::Faults moved;
    moved.status = 302;
    moved.location = "https://canary.test/";
    for (const auto& f : {partial, wrongType, moved}) {
        loop.host("maker.test").resetCounters();
        loop.host("maker.test").setFaults(f);
        timing.duration = 1.0;
        const auto out = run(TransferDirection::download, false);
        EXPECT_EQ(out.total, 0);
        EXPECT_FALSE(out.rate);
        EXPECT_EQ(loop.host("maker.test").requests(downPath()), 4);
    }
    EXPECT_EQ(loop.host("canary.test").totalRequests(), 0);
}

TEST_F(TransferTest, RejectedUploadsCountTheirBytesButGiveNoRate)
{
    speedserver::Faults refused;
    refused.status = 403;
    loop.host("maker.test").setFaults(refused);
    const auto out = run(TransferDirection::upload, false);
    EXPECT_GT(out.total, 0);
    EXPECT_FALSE(out.rate);
    EXPECT_EQ(loop.host("maker.test").requests("/kestrova-speed/v1/up"), 4);
}

TEST_F(TransferTest, UploadStillSendingAtTheDeadlineIsMeasured)
{
    loop.host("maker.test").setReadRate(2'000'000);
    timing.duration = 0.8;
    const auto out = run(TransferDirection::upload, false);
    EXPECT_GT(out.total, 0);
    EXPECT_TRUE(out.rate);
}

TEST_F(TransferTest, OversizeBodyIsCappedAndNotReplaced)
{
    speedserver::Faults longer;
    longer.extraBytes = 1'000'000;
    loop.host("maker.test").setFaults(longer);
    timing.duration = 0.8;
    const auto out = run(TransferDirection::download, false);
    EXPECT_LE(out.total, 4 * 4'000'000);
    EXPECT_EQ(loop.host("maker.test").requests(downPath()), 4);
}

TEST_F(TransferTest, CancelEndsAtOnceWithNoCallback)
{
    loop.host("maker.test").setSendRate(1'000'000);
    SpeedTestTransfer transfer(sttest::testEndpoints(), loop.http, timing);
    bool finished = false;
    int live = 0;
    SpeedTestTransfer::Callbacks cb;
    cb.live = [&](double) { ++live; };
    cb.finished = [&](std::int64_t, std::optional<double>) { finished = true; };
    transfer.start({NetworkTestRoute::mainland, TransferDirection::download, 64'000'000, false, false}, std::move(cb));
    sttest::spinFor(300);
    const auto start = net::bootNanoseconds();
    transfer.cancel();
    // The rest of the transfer would take a minute: cancelling does not wait for it.
    EXPECT_LT(net::BootClock::seconds(start, net::bootNanoseconds()), 10);
    const int liveAtCancel = live;
    sttest::spinFor(300);
    EXPECT_FALSE(finished);
    EXPECT_EQ(live, liveAtCancel);
}

TEST_F(TransferTest, PacedDownloadMeasuresTheLinkRate)
{
    // 40 Mbit/s shared by all connections. A busy machine may measure less, never more: the window
    // after the warm-up may take in a little of what waited in the socket buffers, hence 10 %.
    loop.host("intl.test").setSendRate(5'000'000);
    loop.host("intl.test").resetCounters();
    timing = {3, 1, 0.25, 60};
    const auto out = run(TransferDirection::download, true, NetworkTestRoute::international);
    ASSERT_TRUE(out.rate);
    EXPECT_GT(*out.rate, 0);
    EXPECT_LE(*out.rate, 5'500'000);
    EXPECT_GT(out.total, 0);
    // Every byte taken in was sent, but the server counts a slice only after handing it over.
    ASSERT_TRUE(loop.host("intl.test").waitUntilAnswered());
    EXPECT_LE(out.total, loop.host("intl.test").bodyBytesSent());
    EXPECT_LE(loop.host("intl.test").requests(downPath(NetworkTestRoute::international)), 4);
}

}  // namespace

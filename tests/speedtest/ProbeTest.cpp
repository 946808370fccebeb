#include "SpeedTestSupport.h"
#include "speedtest/NetworkHTTPSProbe.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace speedtest;

namespace {

class ProbeTest : public ::testing::Test {
protected:
    // Runs one probe and waits for its result on this thread.
    ProbeResult run(const std::string& host, const std::string& path, bool requireSuccess, double timeout = 2)
    {
        std::mutex lock;
        std::condition_variable cv;
        std::optional<ProbeResult> result;
        auto handle = NetworkHTTPSProbe::probe(
            QString::fromStdString("https://" + host + path), timeout, false, requireSuccess,
            [&](ProbeResult r) {
                std::lock_guard guard(lock);
                result = r;
                cv.notify_all();
            },
            loop.http);
        std::unique_lock guard(lock);
        cv.wait_for(guard, std::chrono::seconds(10), [&] { return result.has_value(); });
        return result.value_or(ProbeResult{});
    }

    sttest::Loopback loop;
};

TEST_F(ProbeTest, RedirectIsAnAnswerAndIsNotFollowed)
{
    ASSERT_TRUE(sttest::curlReady);
    speedserver::Faults moved;
    moved.status = 301;
    moved.location = "https://canary.test/";
    loop.host("google.test").setFaults(moved);
    const auto r = run("google.test", "/", false);
    EXPECT_FALSE(r.failed);
    EXPECT_GT(r.milliseconds, 0);
    EXPECT_EQ(loop.host("canary.test").totalRequests(), 0);
}

TEST_F(ProbeTest, ErrorStatusCountsOnlyWhereSuccessIsNotRequired)
{
    for (int status : {404, 503}) {
        speedserver::Faults f;
        f.status = status;
        loop.host("github.test").setFaults(f);
        EXPECT_FALSE(run("github.test", "/", false).failed) << status;
        loop.host("intl.test").setFaults(f);
        EXPECT_TRUE(run("intl.test", "/__down?bytes=0", true).failed) << status;
    }
    loop.host("intl.test").clearFaults();
    EXPECT_FALSE(run("intl.test", "/__down?bytes=0", true).failed);
    EXPECT_FALSE(run("maker.test", "/kestrova-speed/v1/ping", true).failed);  // 204
}

TEST_F(ProbeTest, SilentServerFailsWithinTheLimit)
{
    speedserver::Faults hang;
    hang.hang = true;
    loop.host("apple.test").setFaults(hang);
    const auto start = net::bootNanoseconds();
    EXPECT_TRUE(run("apple.test", "/", false, 0.4).failed);
    const double elapsed = net::BootClock::seconds(start, net::bootNanoseconds());
    EXPECT_GE(elapsed, 0.35);
    EXPECT_LT(elapsed, 9);  // ended by its own limit, not by the test's ten-second wait
}

TEST_F(ProbeTest, HeaderDelayIsInTheMeasuredTime)
{
    speedserver::Faults slow;
    slow.headerDelayMs = 150;
    loop.host("baidu.test").setFaults(slow);
    const auto r = run("baidu.test", "/", false);
    EXPECT_FALSE(r.failed);
    EXPECT_GE(r.milliseconds, 150);
}

TEST_F(ProbeTest, ProbesOfOneHostShareNoConnection)
{
    speedserver::Faults slow;
    slow.headerDelayMs = 100;
    loop.host("taobao.test").setFaults(slow);
    std::mutex lock;
    std::condition_variable cv;
    int done = 0;
    auto finish = [&](ProbeResult) {
        std::lock_guard guard(lock);
        ++done;
        cv.notify_all();
    };
    auto a = NetworkHTTPSProbe::probe(QStringLiteral("https://taobao.test/"), 2, false, false, finish, loop.http);
    auto b = NetworkHTTPSProbe::probe(QStringLiteral("https://taobao.test/"), 2, false, false, finish, loop.http);
    std::unique_lock guard(lock);
    ASSERT_TRUE(cv.wait_for(guard, std::chrono::seconds(10), [&] { return done == 2; }));
    EXPECT_EQ(loop.host("taobao.test").connections(), 2);
}

TEST_F(ProbeTest, MeteredGateFailsAtOnce)
{
    loop.gate->setMetered(true);
    const auto start = net::bootNanoseconds();
    EXPECT_TRUE(run("douyin.test", "/", false, 30).failed);
    EXPECT_LT(net::BootClock::seconds(start, net::bootNanoseconds()), 9);  // not by any time limit
    EXPECT_EQ(loop.host("douyin.test").totalRequests(), 0);
}

}  // namespace

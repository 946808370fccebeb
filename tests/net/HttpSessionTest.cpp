/*
 * Tests HttpSession against loopback HTTPS hosts. Each session is built from config(), which pairs
 * the fixture's shared MeteredGate with a test CA and a connect-to mapping, so names such as
 * intl.test reach local servers. Tests start requests and then wait on a Recorder delegate for
 * completions. Faults set on a host (status, hang, trickle, extra bytes) provoke redirects,
 * timeouts, caps and cancellations, and the host's counters show what actually reached the server.
 * Invalidate tests close the Recorder's book at once, so any later callback is counted as late.
 */
#include "NetTestSupport.h"

#include "net/BootClock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace nettest;
using net::HttpError;
using net::HttpMethod;
using net::HttpRequest;
using net::HttpSession;
using net::HttpSessionConfig;

namespace {

// Runs globalInit once during static initialisation, before any test. The comma expression yields
// true, so a test can assert it.
const bool curlReady = (HttpSession::globalInit(), true);

class HttpSessionTest : public ::testing::Test {
protected:
    HttpSessionTest() : hosts(hostNames()) {}

    // Each call builds a fresh config, but all configs share gate, so setMetered affects every
    // session made from them.
    HttpSessionConfig config()
    {
        HttpSessionConfig c;
        c.gate = gate;
        c.test = testConfig(hosts);
        return c;
    }
    // Idle 5 s and whole 10 s bound each request. A test that overrides them sets both.
    static HttpRequest get(const std::string& url)
    {
        HttpRequest r;
        r.url = url;
        r.idleTimeout = 5;
        r.wholeTimeout = 10;
        return r;
    }

    speedserver::LoopbackHosts hosts;
    std::shared_ptr<net::MeteredGate> gate = std::make_shared<net::MeteredGate>();
};

// Every one of the 1234567 bytes must reach received() exactly once, so the summed byte count must
// match exactly.
TEST_F(HttpSessionTest, DownloadDeliversEveryByteOnce)
{
    ASSERT_TRUE(curlReady && hosts.valid());
    auto rec = std::make_shared<Recorder>();
    HttpSession session(config(), rec);
    session.start(get("https://intl.test/__down?bytes=1234567"));
    ASSERT_TRUE(rec->waitFor(1));
    auto done = rec->done();
    EXPECT_EQ(done[0].error, HttpError::none);
    ASSERT_TRUE(done[0].response);
    EXPECT_EQ(done[0].response->status, 200);
    EXPECT_EQ(done[0].response->mimeType, "application/octet-stream");
    EXPECT_EQ(rec->receivedBytes, 1234567);
}

TEST_F(HttpSessionTest, RedirectIsTheFinalAnswer)
{
    speedserver::Faults moved;
    moved.status = 301;
    moved.location = "https://canary.test/";
    hosts.host("site.test").setFaults(moved);
    hosts.host("canary.test");

    auto rec = std::make_shared<Recorder>();
    HttpSession session(config(), rec);
    HttpRequest head = get("https://site.test/");
    // HEAD, so the 301 comes back with no body to read.
    head.method = HttpMethod::head;
    session.start(head);
    ASSERT_TRUE(rec->waitFor(1));
    auto done = rec->done();
    EXPECT_EQ(done[0].error, HttpError::none);
    ASSERT_TRUE(done[0].response);
    EXPECT_EQ(done[0].response->status, 301);
    EXPECT_EQ(done[0].response->location, "https://canary.test/");
    // Gives a followed redirect time to reach canary.test. Zero requests there means the session
    // did not follow Location.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(hosts.host("canary.test").totalRequests(), 0);
}

TEST_F(HttpSessionTest, SilentServerTimesOutWithinEitherLimit)
{
    speedserver::Faults hang;
    hang.hang = true;
    hosts.host("site.test").setFaults(hang);
    struct Case {
        double idle, whole;
    };
    // The other limit is a minute away, so an answer within the ten-second wait is the short limit's.
    for (Case c : {Case{60, 0.4}, Case{0.4, 60}}) {
        auto rec = std::make_shared<Recorder>();
        HttpSession session(config(), rec);
        HttpRequest r = get("https://site.test/");
        r.idleTimeout = c.idle;
        r.wholeTimeout = c.whole;
        const auto start = net::bootNanoseconds();
        session.start(r);
        ASSERT_TRUE(rec->waitFor(1));
        const double elapsed = net::BootClock::seconds(start, net::bootNanoseconds());
        EXPECT_EQ(rec->done()[0].error, HttpError::timedOut);
        // The 0.35 s floor (0.05 s slack) shows the limit did not fire early. The ten-second
        // waitFor bounds the late side.
        EXPECT_GE(elapsed, 0.35);
    }
}

TEST_F(HttpSessionTest, UploadSendsPlainOctetsAndReportsIncrements)
{
    // Three million zero bytes, enough to need more than one sent() report.
    auto body = net::HttpBody::zeros(3'000'000);
    auto rec = std::make_shared<Recorder>();
    HttpSession session(config(), rec);
    HttpRequest post = get("https://intl.test/__up");
    post.method = HttpMethod::post;
    post.body = body;
    session.start(post);
    ASSERT_TRUE(rec->waitFor(1));
    auto done = rec->done();
    EXPECT_EQ(done[0].error, HttpError::none);
    ASSERT_TRUE(done[0].response);
    EXPECT_EQ(done[0].response->status, 200);
    EXPECT_EQ(rec->sentBytes, 3'000'000);
    // More than one sent() call shows progress arrives in increments rather than once at the end.
    EXPECT_GT(rec->sentCalls, 1);
    EXPECT_EQ(rec->receivedBytes, 0);

    auto& server = hosts.host("intl.test");
    EXPECT_EQ(server.bodyBytesRead(), 3'000'000);
    // No 100-continue round trip and no Expect header, so the body follows the headers directly.
    EXPECT_EQ(server.continuesSent(), 0);
    auto seen = server.requestsSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers["content-type"], "application/octet-stream");
    EXPECT_EQ(seen[0].headers.count("expect"), 0u);
    EXPECT_EQ(seen[0].headers.count("accept-encoding"), 0u);
}

TEST_F(HttpSessionTest, OneSessionReusesItsConnectionAndNeverSendsCookies)
{
    auto rec = std::make_shared<Recorder>();
    HttpSession session(config(), rec);
    // Each request waits for the previous completion, so all three can run over one kept-alive
    // connection.
    for (int i = 0; i < 3; ++i) {
        session.start(get("https://intl.test/__down?bytes=1000"));
        ASSERT_TRUE(rec->waitFor(std::size_t(i + 1)));
    }
    auto& server = hosts.host("intl.test");
    EXPECT_EQ(server.connections(), 1);
    for (auto& seen : server.requestsSeen()) {
        EXPECT_EQ(seen.headers.count("cookie"), 0u);
        EXPECT_EQ(seen.headers.count("accept-encoding"), 0u);
        // Header names are looked up in lower case, as the server records them.
        EXPECT_EQ(seen.headers["host"], "intl.test");
    }
}

TEST_F(HttpSessionTest, TwoSessionsShareNoConnection)
{
    auto a = std::make_shared<Recorder>();
    auto b = std::make_shared<Recorder>();
    HttpSession first(config(), a);
    HttpSession second(config(), b);
    first.start(get("https://site.test/"));
    ASSERT_TRUE(a->waitFor(1));
    second.start(get("https://site.test/"));
    ASSERT_TRUE(b->waitFor(1));
    // Two connections show each session keeps its own pool even when the host is the same.
    EXPECT_EQ(hosts.host("site.test").connections(), 2);
}

TEST_F(HttpSessionTest, UntrustedCertificateFails)
{
    // A second set of hosts, used only for its own CA, which did not sign these servers'
    // certificates.
    speedserver::LoopbackHosts strangers(hostNames());
    auto c = config();
    auto test = std::make_shared<net::HttpTestConfig>(*c.test);
    test->caPem = strangers.caPem();  // a CA that did not sign the server's certificate
    c.test = test;
    auto rec = std::make_shared<Recorder>();
    HttpSession session(c, rec);
    session.start(get("https://site.test/"));
    ASSERT_TRUE(rec->waitFor(1));
    EXPECT_EQ(rec->done()[0].error, HttpError::tls);
    // No request reached the server, so the failure came during the TLS handshake.
    EXPECT_EQ(hosts.host("site.test").totalRequests(), 0);
}

TEST_F(HttpSessionTest, OversizeBodyIsCutAtTheCap)
{
    speedserver::Faults longer;
    // The server sends 500000 bytes beyond the 100000 asked for, 600000 in all.
    longer.extraBytes = 500'000;
    hosts.host("intl.test").setFaults(longer);
    auto rec = std::make_shared<Recorder>();
    HttpSession session(config(), rec);
    HttpRequest r = get("https://intl.test/__down?bytes=100000");
    r.maxBodyBytes = 100'000;
    session.start(r);
    ASSERT_TRUE(rec->waitFor(1));
    EXPECT_EQ(rec->done()[0].error, HttpError::tooLarge);
    // Bytes beyond the 100000 cap are not passed on to the delegate.
    EXPECT_LE(rec->receivedBytes, 100'000);
}

TEST_F(HttpSessionTest, InvalidateCancelsEachRequestOnceAndSilencesTheSession)
{
    speedserver::Faults slow;
    // At 20 kB/s no 1 MB download can finish within 300 ms, so all four are still running when
    // invalidate() is called.
    slow.trickleBytesPerSecond = 20'000;
    hosts.host("intl.test").setFaults(slow);
    auto rec = std::make_shared<Recorder>();
    HttpSession session(config(), rec);
    for (int i = 0; i < 4; ++i) session.start(get("https://intl.test/__down?bytes=1000000"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session.invalidate();
    rec->closeBook();
    // Read with no wait: all four completions are already recorded when invalidate() returns.
    auto done = rec->done();
    ASSERT_EQ(done.size(), 4u);
    std::set<std::uint64_t> ids;
    for (auto& c : done) {
        EXPECT_EQ(c.error, HttpError::cancelled);
        ids.insert(c.id);
    }
    // Four distinct ids show each request was completed once and none twice.
    EXPECT_EQ(ids.size(), 4u);
    // After invalidate(), start() refuses and returns 0 as the id.
    EXPECT_EQ(session.start(get("https://intl.test/__down?bytes=1")), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The 200 ms wait lets any stray callback arrive; none may come after closeBook().
    EXPECT_EQ(rec->lateCallbacks, 0);
}

// A delegate that invalidates its own session from inside a callback, as a transfer's owner may.
class SelfInvalidating : public Recorder {
public:
    HttpSession* session = nullptr;
    void received(const net::HttpTask& task, const net::HttpResponse& r, const char* d, std::size_t n) override
    {
        Recorder::received(task, r, d, n);
        if (session) {
            session->start(get("https://intl.test/__down?bytes=5"));  // queued, then cancelled
            session->invalidate();
            closeBook();
            session = nullptr;
        }
    }
    // Shadows the fixture's get(). It sets only the url, so the request keeps HttpRequest's own
    // timeouts.
    static HttpRequest get(const std::string& url)
    {
        HttpRequest r;
        r.url = url;
        return r;
    }
};

TEST_F(HttpSessionTest, InvalidateFromACallbackCancelsTheRestAtOnce)
{
    speedserver::Faults slow;
    slow.trickleBytesPerSecond = 50'000;
    hosts.host("intl.test").setFaults(slow);
    auto rec = std::make_shared<SelfInvalidating>();
    HttpSession session(config(), rec);
    rec->session = &session;
    session.start(get("https://intl.test/__down?bytes=1000000"));
    session.start(get("https://intl.test/__down?bytes=1000000"));
    // Three completions: the two downloads plus the request queued inside the callback, all of
    // them cancelled.
    ASSERT_TRUE(rec->waitFor(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto done = rec->done();
    EXPECT_EQ(done.size(), 3u);
    for (auto& c : done) EXPECT_EQ(c.error, HttpError::cancelled);
    EXPECT_EQ(rec->lateCallbacks, 0);
}

TEST_F(HttpSessionTest, MeteredGateRefusesAtStartAndEndsRequestsInFlight)
{
    // With the gate metered, a session that does not allow expensive traffic is refused before any
    // request leaves.
    gate->setMetered(true);
    {
        auto rec = std::make_shared<Recorder>();
        HttpSession session(config(), rec);
        session.start(get("https://intl.test/__down?bytes=1000"));
        ASSERT_TRUE(rec->waitFor(1));
        EXPECT_EQ(rec->done()[0].error, HttpError::meteredRefused);
        EXPECT_EQ(hosts.host("intl.test").totalRequests(), 0);
    }
    {
        auto rec = std::make_shared<Recorder>();
        auto allowed = config();
        // allowsExpensive lets this session through the same metered gate.
        allowed.allowsExpensive = true;
        HttpSession session(allowed, rec);
        session.start(get("https://intl.test/__down?bytes=1000"));
        ASSERT_TRUE(rec->waitFor(1));
        EXPECT_EQ(rec->done()[0].error, HttpError::none);
    }
    gate->setMetered(false);
    speedserver::Faults slow;
    slow.trickleBytesPerSecond = 20'000;
    hosts.host("intl.test").setFaults(slow);
    auto rec = std::make_shared<Recorder>();
    HttpSession session(config(), rec);
    session.start(get("https://intl.test/__down?bytes=1000000"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Turning metered on mid-transfer must end the running download within a second.
    gate->setMetered(true);
    ASSERT_TRUE(rec->waitFor(1, std::chrono::milliseconds(1000)));
    EXPECT_EQ(rec->done()[0].error, HttpError::meteredRefused);
}

}  // namespace

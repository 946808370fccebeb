/*
 * Tests update checking in three layers: parsing and comparing versions, the pure decision
 * `evaluate` makes from a fetched manifest answer, and ManifestFetcher talking to loopback HTTPS
 * hosts. The fetch tests point the hosts' names at local servers through an HttpTestConfig that
 * carries their CA and a connect-to mapping. They pump the Qt event loop until the fetcher's
 * callback fires.
 */
#include "ui/update/UpdateCheck.h"

#include "LoopbackHosts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace update;

namespace {

// The comma expression calls the HTTP session's global init during static initialisation, before
// any test body runs, and stores true.
const bool curlReady = (net::HttpSession::globalInit(), true);

TEST(UpdateVersionTest, ParseVersionTable)
{
    struct Case {
        const char* text;
        std::optional<Version> expected;
    };
    // A version has at most three dot-separated ASCII decimal parts, and missing parts read as 0.
    // Empty parts, signs, spaces, non-ASCII digits, and values past the largest signed 64-bit
    // integer give nullopt. 9223372036854775807 parses, while one more does not.
    const Case cases[] = {
        {"1.4.2", Version{1, 4, 2}},
        {"57", Version{57, 0, 0}},
        {"1.4", Version{1, 4, 0}},
        {"0", Version{0, 0, 0}},
        {"9223372036854775807", Version{9223372036854775807LL, 0, 0}},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {"", std::nullopt},
        {" 1.2", std::nullopt},
        {"a1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1.\xef\xbc\x92", std::nullopt},  // full-width two
        {"+1.2", std::nullopt},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseVersion(QString::fromUtf8(c.text)), c.expected) << c.text;
    // Parts compare as numbers, so 1.10 is newer than 1.9. {1, 2} equals {1, 2, 0}, so a missing
    // part acts as zero.
    EXPECT_TRUE(isNewer({1, 10, 0}, {1, 9, 0}));
    EXPECT_FALSE(isNewer({1, 2, 0}, {1, 2, 0}));
    EXPECT_TRUE(isNewer({1, 2, 1}, {1, 2}));
    EXPECT_FALSE(isNewer({1, 2}, {1, 2, 0}));
}

// A status of 200 with the final URL equal to the requested manifest URL is the shape `evaluate`
// accepts.
ManifestAnswer ok(const QByteArray& body)
{
    return {200, QStringLiteral("https://maker.test/downloads/kestrova/latest.json"), body};
}

TEST(UpdateEvaluateTest, DecisionTable)
{
    const QString url = QStringLiteral("https://maker.test/downloads/kestrova/latest.json");
    const QByteArray release = R"({"release":{"version":"1.10","build":"57","minimumMacOS":"14.0"}})";
    auto with = [](const char* v, const char* b, const char* m) {
        return QByteArray(R"({"release":{"version":")") + v + R"(","build":")" + b + R"(","minimumMacOS":")" + m + R"("}})";
    };
    using R = UpdateResult;
    const R failed{R::failed, {}, std::nullopt};
    const R upToDate{R::upToDate, {}, std::nullopt};
    const R noRelease{R::noRelease, {}, std::nullopt};
    struct Case {
        const char* name;
        std::optional<ManifestAnswer> answer;
        const char* localVersion;
        const char* localBuild;
        bool systemNewEnough;
        R expected;
    };
    // Each variant changes one thing from a good answer: the status, the scheme of the final URL,
    // or its host.
    ManifestAnswer status204 = ok(release);
    status204.status = 204;
    ManifestAnswer plainHttp = ok(release);
    plainHttp.finalUrl = QStringLiteral("http://maker.test/downloads/kestrova/latest.json");
    ManifestAnswer otherHost = ok(release);
    otherHost.finalUrl = QStringLiteral("https://elsewhere.test/latest.json");
    QByteArray exact = release;
    // Spaces pad the manifest to exactly manifestLimit bytes and keep the JSON valid; `over` is
    // one byte longer. The case names give the limit as 16384.
    exact.append(QByteArray(manifestLimit - exact.size(), ' '));
    QByteArray over = exact + ' ';
    // Equal versions such as "1.2" and "1.2.0" fall back to comparing builds. The minimum system
    // version is reported only when the system is not new enough. A missing or null release gives
    // noRelease, while a release lacking fields, or with a non-string minimum, gives failed.
    const Case cases[] = {
        {"newer version", ok(release), "1.9", "99", true, {R::available, QStringLiteral("1.10"), std::nullopt}},
        {"system too old", ok(release), "1.9", "1", false, {R::available, QStringLiteral("1.10"), QStringLiteral("14.0")}},
        {"equal, builds decide: same", ok(with("1.2", "57", "14")), "1.2.0", "57", true, upToDate},
        {"equal, builds decide: newer", ok(with("1.2", "58", "99")), "1.2.0", "57", false, {R::available, QStringLiteral("1.2"), QStringLiteral("99")}},
        {"older remote", ok(with("1.1", "99", "1")), "1.2", "1", true, upToDate},
        {"missing local version reads 0", ok(with("0.0.1", "0", "1")), "0", "0", true, {R::available, QStringLiteral("0.0.1"), std::nullopt}},
        {"bad remote version", ok(with("1..2", "1", "1")), "1", "1", true, failed},
        {"four-part build", ok(with("2", "1.2.3.4", "1")), "1", "1", true, failed},
        {"bad local version", ok(release), "1.2 ", "1", true, failed},
        {"empty manifest", ok("{}"), "1", "1", true, noRelease},
        {"null release", ok(R"({"release":null})"), "1", "1", true, noRelease},
        {"empty release", ok(R"({"release":{}})"), "1", "1", true, failed},
        {"version only", ok(R"({"release":{"version":"2"}})"), "1", "1", true, failed},
        {"numeric minimum", ok(R"({"release":{"version":"2","build":"1","minimumMacOS":14}})"), "1", "1", true, failed},
        {"not JSON", ok("<html>"), "1", "1", true, failed},
        {"array", ok("[]"), "1", "1", true, failed},
        {"204", status204, "1", "1", true, failed},
        {"plain http", plainHttp, "1", "1", true, failed},
        {"other host", otherHost, "1", "1", true, failed},
        {"16384 bytes", ok(exact), "1", "1", true, {R::available, QStringLiteral("1.10"), std::nullopt}},
        {"16385 bytes", ok(over), "1", "1", true, failed},
        {"transport failure", std::nullopt, "1", "1", true, failed},
    };
    for (const auto& c : cases) {
        const bool newEnough = c.systemNewEnough;
        // The lambda stands in for the system-version check and ignores the version it is given.
        EXPECT_EQ(evaluate(c.answer, url, QString::fromUtf8(c.localVersion), QString::fromUtf8(c.localBuild),
                           [newEnough](const Version&) { return newEnough; }),
                  c.expected)
            << c.name;
    }
}

class ManifestFetchTest : public ::testing::Test {
protected:
    std::optional<ManifestAnswer> fetch(const QString& url, ManifestFetcher::Options options = {})
    {
        // Without its own test config, a fetch goes to the loopback hosts and uses their CA.
        if (!options.test) options.test = config();
        ManifestFetcher fetcher(options);
        bool done = false;
        std::optional<ManifestAnswer> answer;
        fetcher.fetch(url, [&](std::optional<ManifestAnswer> a) {
            done = true;
            answer = std::move(a);
        });
        QElapsedTimer t;
        t.start();
        // Polls for up to ten seconds; the short sleep keeps the loop from spinning. The callback
        // captures by reference, which works because the fetcher lives until this function
        // returns.
        while (!done && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        EXPECT_TRUE(done);
        return answer;
    }
    std::shared_ptr<net::HttpTestConfig> config()
    {
        auto c = std::make_shared<net::HttpTestConfig>();
        c->caPem = hosts.caPem();
        c->connectTo = hosts.connectTo();
        return c;
    }
    // Builds a URL whose body is `bytes` long.
    QString url(std::int64_t bytes) { return QStringLiteral("https://maker.test/__down?bytes=%1").arg(bytes); }

    speedserver::LoopbackHosts hosts{{"maker.test", "elsewhere.test"}};
};

TEST_F(ManifestFetchTest, BodyLimitHoldsWhileReading)
{
    ASSERT_TRUE(curlReady);
    // A body of exactly 16384 bytes is accepted, and one byte more makes the fetch fail.
    auto answer = fetch(url(16384));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body.size(), 16384);
    answer = fetch(url(16385));
    EXPECT_FALSE(answer);

    auto& server = hosts.host("maker.test");
    server.setSendRate(200'000);  // a megabyte would take five seconds
    server.resetCounters();
    answer = fetch(url(1'000'000));
    EXPECT_FALSE(answer);
    // The answer ends when the client hangs up; one that read on would end with all of it counted.
    ASSERT_TRUE(server.waitUntilAnswered());
    // Fewer than all the bytes sent shows the fetch stopped reading once it passed the limit.
    EXPECT_LT(server.bodyBytesSent(), 1'000'000);
}

TEST_F(ManifestFetchTest, RedirectsStayOnTheManifestHost)
{
    speedserver::Faults away;
    away.status = 302;
    away.location = "https://elsewhere.test/downloads/kestrova/latest.json";
    hosts.host("maker.test").setFaults("/downloads/kestrova/latest.json", away);
    // A redirect to another host fails, and the other host never sees a request.
    EXPECT_FALSE(fetch(QStringLiteral("https://maker.test/downloads/kestrova/latest.json")));
    EXPECT_EQ(hosts.host("elsewhere.test").totalRequests(), 0);

    speedserver::Faults plain;
    plain.status = 301;
    plain.location = "http://maker.test/__down?bytes=10";
    hosts.host("maker.test").setFaults("/old", plain);
    // A redirect that downgrades to plain http also fails.
    EXPECT_FALSE(fetch(QStringLiteral("https://maker.test/old")));

    speedserver::Faults here;
    here.status = 301;
    // A relative redirect on the same host is followed and returns the 10-byte body.
    here.location = "/__down?bytes=10";
    hosts.host("maker.test").setFaults("/moved", here);
    auto answer = fetch(QStringLiteral("https://maker.test/moved"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body.size(), 10);
}

TEST_F(ManifestFetchTest, StalledAndUntrustedServersFail)
{
    speedserver::Faults hang;
    hang.hang = true;
    hosts.host("maker.test").setFaults(hang);
    QElapsedTimer t;
    t.start();
    // With the host hanging, the fetch must end within the smaller limits passed after the config,
    // rather than within the 10 and 15 used below.
    EXPECT_FALSE(fetch(url(10), {config(), 0.3, 0.5}));
    EXPECT_LT(t.elapsed(), 9000);  // ended by its own limits, not by the test's ten-second wait

    hosts.host("maker.test").clearFaults();
    // Only the CA of a second set of hosts is given, while connections still go to the first set.
    // The server's certificate does not chain to the given CA, so the fetch fails.
    speedserver::LoopbackHosts strangers({"maker.test"});
    auto c = config();
    c->caPem = strangers.caPem();
    EXPECT_FALSE(fetch(url(10), {c, 10, 15}));
}

}  // namespace

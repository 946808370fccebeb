#include "SpeedTestSupport.h"
#include "speedtest/SpeedTest.h"

#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace speedtest;

namespace {

TEST(RoutesTest, StoredPreferenceMatchesExactly)
{
    struct Case {
        const char* stored;
        NetworkTestRoutePreference expected;
    };
    const Case cases[] = {
        {"automatic", NetworkTestRoutePreference::automatic},
        {"mainland", NetworkTestRoutePreference::mainland},
        {"international", NetworkTestRoutePreference::international},
        {"Mainland", NetworkTestRoutePreference::automatic},
        {"MAINLAND", NetworkTestRoutePreference::automatic},
        {" mainland", NetworkTestRoutePreference::automatic},
        {"", NetworkTestRoutePreference::automatic},
    };
    for (const auto& c : cases) EXPECT_EQ(preferenceFromStored(QString::fromUtf8(c.stored), true), c.expected) << c.stored;
    // Without a mainland node a stored mainland choice reads as automatic.
    EXPECT_EQ(preferenceFromStored(QStringLiteral("mainland"), false), NetworkTestRoutePreference::automatic);
    EXPECT_EQ(preferenceFromStored(QStringLiteral("international"), false), NetworkTestRoutePreference::international);
}

struct EnvCase {
    const char* lcAll;
    const char* lcTime;
    const char* lang;
    std::optional<const char*> region;
};

TEST(RoutesTest, RegionComesFromTheFormatsLocaleAndOnlyWhenWrittenOut)
{
    const EnvCase cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", "CN"},
        {nullptr, nullptr, "en_US.UTF-8", "US"},
        {nullptr, nullptr, "zh", std::nullopt},
        {nullptr, nullptr, "C.UTF-8", std::nullopt},
        {nullptr, nullptr, nullptr, std::nullopt},
        {"de_DE.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8", "DE"},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", "CN"},
        {"", "", "en_GB.UTF-8", "GB"},
        {nullptr, nullptr, "sr_RS@latin", "RS"},
        {nullptr, nullptr, "zh_Hans_CN", "CN"},
    };
    auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const auto& c : cases) {
        put("LC_ALL", c.lcAll);
        put("LC_TIME", c.lcTime);
        put("LANG", c.lang);
        const auto region = currentRegion();
        if (c.region)
            EXPECT_EQ(region, QString::fromUtf8(*c.region)) << (c.lang ? c.lang : "-");
        else
            EXPECT_FALSE(region) << (c.lang ? c.lang : "-");
    }
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_TIME");
    setenv("LC_ALL", "", 1);
}

TEST(RoutesTest, AutomaticFollowsTheRegionWhereTheBuildHasAMainlandNode)
{
    using P = NetworkTestRoutePreference;
    using R = NetworkTestRoute;
    struct Case {
        P preference;
        std::optional<QString> region;
        bool mainlandNode;
        R route;
        const char* title;
    };
    const std::optional<QString> cn = QStringLiteral("CN"), us = QStringLiteral("US"), none;
    const Case cases[] = {
        {P::automatic, cn, true, R::mainland, "自动（中国大陆）"},
        {P::automatic, us, true, R::international, "自动（国际）"},
        {P::automatic, none, true, R::international, "自动（国际）"},
        {P::mainland, us, true, R::mainland, "中国大陆"},
        {P::international, cn, true, R::international, "国际"},
        {P::automatic, cn, false, R::international, "自动（国际）"},
        {P::automatic, none, false, R::international, "自动（国际）"},
        {P::international, cn, false, R::international, "国际"},
    };
    for (const auto& c : cases) {
        const auto where = rawValue(c.preference).toStdString() + " " + c.region.value_or("-").toStdString() +
                           (c.mainlandNode ? " node" : " no node");
        EXPECT_EQ(resolvedRoute(c.preference, c.region, c.mainlandNode), c.route) << where;
        EXPECT_EQ(title(c.preference, c.region, c.mainlandNode), QString::fromUtf8(c.title)) << where;
    }
}

TEST(RoutesTest, TheMainlandChoiceNeedsARealMakerSite)
{
    using P = NetworkTestRoutePreference;
    EXPECT_EQ(offeredPreferences(true), (std::vector<P>{P::automatic, P::mainland, P::international}));
    EXPECT_EQ(offeredPreferences(false), (std::vector<P>{P::automatic, P::international}));
    struct Case {
        const char* origin;
        bool node;
    };
    const Case cases[] = {
        {"https://kestrova.invalid", false}, {"https://invalid", false}, {"https://a.b.invalid", false}, {"", false},
        {"https://maker.test", true},        {"https://example.com", true}, {"https://invalid.example.com", true},
    };
    for (const auto& c : cases) {
        SpeedTestEndpoints e;
        e.makerSiteOrigin = QString::fromLatin1(c.origin);
        EXPECT_EQ(e.hasMainlandNode(), c.node) << c.origin;
    }
}

TEST(RoutesTest, EndpointsOfEachRoute)
{
    const auto e = sttest::testEndpoints();
    using R = NetworkTestRoute;
    EXPECT_EQ(e.downloadURL(R::international, 0), e.latencyURL(R::international));
    EXPECT_EQ(e.latencyURL(R::international), QStringLiteral("https://intl.test/__down?bytes=0"));
    const QUrl big(e.downloadURL(R::international, 25'000'000));
    EXPECT_EQ(big.path(), QStringLiteral("/__down"));
    EXPECT_EQ(QUrlQuery(big).queryItems(), (QList<QPair<QString, QString>>{{QStringLiteral("bytes"), QStringLiteral("25000000")}}));
    EXPECT_EQ(e.uploadURL(R::international), QStringLiteral("https://intl.test/__up"));
    EXPECT_EQ(e.downloadURL(R::mainland, 4'000'000), QStringLiteral("https://maker.test/kestrova-speed/v1/down?bytes=4000000"));
    EXPECT_EQ(e.uploadURL(R::mainland), QStringLiteral("https://maker.test/kestrova-speed/v1/up"));
    EXPECT_EQ(e.latencyURL(R::mainland), QStringLiteral("https://maker.test/kestrova-speed/v1/ping"));
}

TEST(RoutesTest, ProbeSitesAndLatencyTargetsInOrder)
{
    const auto e = sttest::testEndpoints();
    auto ids = [](const std::vector<LatencyResult>& list) {
        QStringList out;
        for (const auto& r : list) out << r.id + QLatin1Char('/') + r.name + QLatin1Char('/') + r.host;
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(ids(SpeedTest::latencyTargets(NetworkTestRoute::international, e)),
              QStringLiteral("google/Google/google.test github/GitHub/github.test apple/Apple/apple.test "
                             "microsoft/Microsoft/microsoft.test server/测速服务器/intl.test"));
    EXPECT_EQ(ids(SpeedTest::latencyTargets(NetworkTestRoute::mainland, e)),
              QStringLiteral("baidu/百度/baidu.test wechat/微信/wechat.test taobao/淘宝/taobao.test "
                             "douyin/抖音/douyin.test server/测速服务器/maker.test"));
    EXPECT_EQ(title(NetworkTestRoute::mainland), QStringLiteral("中国大陆"));
    EXPECT_EQ(rawValue(NetworkTestRoute::international), QStringLiteral("international"));
}

TEST(RoutesTest, BuiltInOriginsAreBareHttpsOrigins)
{
    const auto& e = SpeedTestEndpoints::builtIn();
    for (const QString& origin : {e.makerSiteOrigin, e.speedTestServiceOrigin}) {
        const QUrl url(origin);
        EXPECT_EQ(url.scheme(), QStringLiteral("https")) << origin.toStdString();
        EXPECT_FALSE(url.host().isEmpty());
        EXPECT_TRUE(url.path().isEmpty()) << origin.toStdString();
    }
    for (auto route : allRoutes)
        for (const auto& site : e.probeSites(route)) {
            EXPECT_FALSE(site.host.isEmpty()) << site.id.toStdString();
            EXPECT_TRUE(QUrl(QStringLiteral("https://") + site.host + QStringLiteral("/")).isValid());
        }
}

}  // namespace

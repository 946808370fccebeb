/*
 * Maps routes and preferences to stored strings and display titles, picks a route from a stored
 * preference and the locale's territory, and turns a build's fixed origins into the URLs and probe
 * sites of each route. Whether the mainland choice exists depends on hasMainlandNode; without it
 * only automatic and international are offered, and every preference resolves to international.
 */
#include "speedtest/NetworkTestRoute.h"

#include "net/Origins.h"
#include "platform/Text.h"

#include <QUrl>
#include <cstdlib>

namespace speedtest {

QString rawValue(NetworkTestRoute route)
{
    // Any value other than mainland maps to "international".
    return route == NetworkTestRoute::mainland ? QStringLiteral("mainland") : QStringLiteral("international");
}

std::optional<NetworkTestRoute> routeFromRawValue(const QString& text)
{
    if (text == QLatin1String("mainland")) return NetworkTestRoute::mainland;
    if (text == QLatin1String("international")) return NetworkTestRoute::international;
    return std::nullopt;
}

QString title(NetworkTestRoute route)
{
    return route == NetworkTestRoute::mainland ? L("中国大陆") : L("国际");
}

QString rawValue(NetworkTestRoutePreference preference)
{
    switch (preference) {
    case NetworkTestRoutePreference::automatic: return QStringLiteral("automatic");
    case NetworkTestRoutePreference::mainland: return QStringLiteral("mainland");
    case NetworkTestRoutePreference::international: return QStringLiteral("international");
    }
    // Reached only for a value outside the three cases; gives an empty string.
    return {};
}

NetworkTestRoutePreference preferenceFromStored(const QString& text, bool mainlandNode)
{
    // Matching against the offered preferences, not all of them, is what turns a stored "mainland"
    // into automatic when mainlandNode is false.
    for (auto p : offeredPreferences(mainlandNode))
        if (rawValue(p) == text) return p;
    return NetworkTestRoutePreference::automatic;
}

std::vector<NetworkTestRoutePreference> offeredPreferences(bool mainlandNode)
{
    // Keeps the order of allPreferences, so automatic always comes first.
    std::vector<NetworkTestRoutePreference> offered;
    for (auto p : allPreferences)
        if (mainlandNode || p != NetworkTestRoutePreference::mainland) offered.push_back(p);
    return offered;
}

std::optional<QString> currentRegion()
{
    const char* value = nullptr;
    // The first non-empty variable wins; an empty LC_ALL falls through to LC_TIME.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value) return std::nullopt;
    QString locale = QString::fromUtf8(value);
    // Drops the codeset and modifier before splitting; e.g. "sr_RS.UTF-8@latin" becomes "sr_RS",
    // giving the territory "RS".
    locale = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QStringList parts = locale.split(QLatin1Char('_'));
    // "C" or "zh" have no underscore and so no territory.
    if (parts.size() < 2) return std::nullopt;
    const QString territory = parts.last();
    // "zh_" splits into "zh" and an empty last part, which also counts as no region.
    if (territory.isEmpty()) return std::nullopt;
    return territory;
}

NetworkTestRoute resolvedRoute(NetworkTestRoutePreference preference, const std::optional<QString>& region,
                               bool mainlandNode)
{
    // Checked before the preference, so even an explicit mainland choice resolves to international
    // without the node.
    if (!mainlandNode) return NetworkTestRoute::international;
    switch (preference) {
    case NetworkTestRoutePreference::mainland: return NetworkTestRoute::mainland;
    case NetworkTestRoutePreference::international: return NetworkTestRoute::international;
    case NetworkTestRoutePreference::automatic: break;
    }
    // The comparison is case-sensitive, so a region "cn" resolves to international.
    return region && *region == QLatin1String("CN") ? NetworkTestRoute::mainland : NetworkTestRoute::international;
}

QString title(NetworkTestRoutePreference preference, const std::optional<QString>& region, bool mainlandNode)
{
    switch (preference) {
    case NetworkTestRoutePreference::mainland: return title(NetworkTestRoute::mainland);
    case NetworkTestRoutePreference::international: return title(NetworkTestRoute::international);
    case NetworkTestRoutePreference::automatic: break;
    }
    // Automatic shows the route it resolves to inside its label, e.g. region "CN" on a mainland
    // build wraps the mainland title.
    return L("自动（") + title(resolvedRoute(preference, region, mainlandNode)) + L("）");
}

const SpeedTestEndpoints& SpeedTestEndpoints::builtIn()
{
    // Built once on the first call from net::origins, then shared by every later caller.
    static const SpeedTestEndpoints endpoints = [] {
        SpeedTestEndpoints e;
        e.makerSiteOrigin = QString::fromUtf8(net::origins::makerSite);
        e.speedTestServiceOrigin = QString::fromUtf8(net::origins::speedTestService);
        // Keeps the order and the pairs of net::origins::probeSiteHosts as they are.
        for (const auto& p : net::origins::probeSiteHosts)
            e.probeSiteHosts.emplace_back(QString::fromUtf8(p.id), QString::fromUtf8(p.host));
        return e;
    }();
    return endpoints;
}

bool SpeedTestEndpoints::hasMainlandNode() const
{
    const QString host = QUrl(makerSiteOrigin).host();
    // An origin without a parsable host, a host "invalid" or one under ".invalid" all count as
    // having no node.
    return !host.isEmpty() && host != QLatin1String("invalid") && !host.endsWith(QLatin1String(".invalid"));
}

QString SpeedTestEndpoints::downloadURL(NetworkTestRoute route, std::int64_t bytes) const
{
    // A negative size is sent as 0, e.g. -5 gives "bytes=0".
    const QString n = QString::fromLatin1(std::to_string(bytes < 0 ? 0 : bytes));
    if (route == NetworkTestRoute::international) return speedTestServiceOrigin + QStringLiteral("/__down?bytes=") + n;
    return makerSiteOrigin + QStringLiteral("/kestrova-speed/v1/down?bytes=") + n;
}

QString SpeedTestEndpoints::uploadURL(NetworkTestRoute route) const
{
    if (route == NetworkTestRoute::international) return speedTestServiceOrigin + QStringLiteral("/__up");
    return makerSiteOrigin + QStringLiteral("/kestrova-speed/v1/up");
}

QString SpeedTestEndpoints::latencyURL(NetworkTestRoute route) const
{
    // The international route measures latency with a zero-byte download, i.e. the origin followed
    // by "/__down?bytes=0".
    if (route == NetworkTestRoute::international) return downloadURL(route, 0);
    return makerSiteOrigin + QStringLiteral("/kestrova-speed/v1/ping");
}

std::vector<NetworkTestSite> SpeedTestEndpoints::probeSites(NetworkTestRoute route) const
{
    struct Fixed {
        const char* id;
        QString name;
    };
    // Each route has four fixed sites in fixed order; only their hosts come from probeSiteHosts.
    const std::vector<Fixed> fixed = route == NetworkTestRoute::international
        ? std::vector<Fixed>{{"google", QStringLiteral("Google")}, {"github", QStringLiteral("GitHub")},
                             {"apple", QStringLiteral("Apple")}, {"microsoft", QStringLiteral("Microsoft")}}
        : std::vector<Fixed>{{"baidu", L("百度")}, {"wechat", L("微信")}, {"taobao", L("淘宝")}, {"douyin", L("抖音")}};
    std::vector<NetworkTestSite> sites;
    for (const auto& f : fixed) {
        QString host;
        // The loop does not stop at a match, so a repeated id takes its last host, and an id with
        // no entry keeps an empty host.
        for (const auto& [id, h] : probeSiteHosts)
            if (id == QLatin1String(f.id)) host = h;
        sites.push_back({QString::fromLatin1(f.id), f.name, host});
    }
    return sites;
}

QString SpeedTestEndpoints::serverHost(NetworkTestRoute route) const
{
    const QString origin = route == NetworkTestRoute::international ? speedTestServiceOrigin : makerSiteOrigin;
    // An origin QUrl cannot parse gives an empty host.
    return QUrl(origin).host();
}

}  // namespace speedtest

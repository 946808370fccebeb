#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace speedtest {

enum class NetworkTestRoute { mainland, international };
inline constexpr NetworkTestRoute allRoutes[] = {NetworkTestRoute::mainland, NetworkTestRoute::international};

QString rawValue(NetworkTestRoute route);
std::optional<NetworkTestRoute> routeFromRawValue(const QString& text);
QString title(NetworkTestRoute route);

enum class NetworkTestRoutePreference { automatic, mainland, international };
inline constexpr NetworkTestRoutePreference allPreferences[] = {
    NetworkTestRoutePreference::automatic, NetworkTestRoutePreference::mainland,
    NetworkTestRoutePreference::international};

inline const QString routePreferenceKey = QStringLiteral("networkTest.route");

QString rawValue(NetworkTestRoutePreference preference);
// Exact, case-sensitive match; anything else (also "" and "Mainland") reads as automatic, and so does
// "mainland" in a build without a mainland node.
NetworkTestRoutePreference preferenceFromStored(const QString& text, bool mainlandNode);
// The choices the route picker offers, in order; "中国大陆" only where the build has its node.
std::vector<NetworkTestRoutePreference> offeredPreferences(bool mainlandNode);

// The region of the user's formats, read anew on every call: LC_ALL, else LC_TIME, else LANG, and
// only a territory written out in it ("zh_CN.UTF-8" → "CN"); "C", "zh" and the like have none.
std::optional<QString> currentRegion();

// automatic follows the region: "CN" exactly gives mainland, any other region or none international.
// Without a mainland node every preference resolves to international.
NetworkTestRoute resolvedRoute(NetworkTestRoutePreference preference, const std::optional<QString>& region,
                               bool mainlandNode);
QString title(NetworkTestRoutePreference preference, const std::optional<QString>& region, bool mainlandNode);

struct NetworkTestSite {
    QString id;
    QString name;
    QString host;

    bool operator==(const NetworkTestSite&) const = default;
};

// The servers a route talks to. `builtIn` holds the build's fixed origins; tests make their own.
struct SpeedTestEndpoints {
    QString makerSiteOrigin;
    QString speedTestServiceOrigin;
    std::vector<std::pair<QString, QString>> probeSiteHosts;  // site id → host

    static const SpeedTestEndpoints& builtIn();

    // The mainland route is served from the maker's site; a build left at the reserved ".invalid"
    // origin has no host there to reach.
    bool hasMainlandNode() const;

    QString downloadURL(NetworkTestRoute route, std::int64_t bytes) const;
    QString uploadURL(NetworkTestRoute route) const;
    QString latencyURL(NetworkTestRoute route) const;
    std::vector<NetworkTestSite> probeSites(NetworkTestRoute route) const;
    // The host of the route's own server, as the latency list shows it.
    QString serverHost(NetworkTestRoute route) const;
};

}  // namespace speedtest

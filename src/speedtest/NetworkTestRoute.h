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
// Exact, case-sensitive match; anything else (also "" and "Mainland") reads as automatic.
NetworkTestRoutePreference preferenceFromStored(const QString& text);

// The region of the user's formats, read anew on every call: LC_ALL, else LC_TIME, else LANG, and
// only a territory written out in it ("zh_CN.UTF-8" → "CN"); "C", "zh" and the like have none.
std::optional<QString> currentRegion();

// automatic follows the region: "CN" exactly gives mainland, any other region or none international.
NetworkTestRoute resolvedRoute(NetworkTestRoutePreference preference,
                               const std::optional<QString>& region = currentRegion());
QString title(NetworkTestRoutePreference preference,
              const std::optional<QString>& region = currentRegion());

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

    QString downloadURL(NetworkTestRoute route, std::int64_t bytes) const;
    QString uploadURL(NetworkTestRoute route) const;
    QString latencyURL(NetworkTestRoute route) const;
    std::vector<NetworkTestSite> probeSites(NetworkTestRoute route) const;
    // The host of the route's own server, as the latency list shows it.
    QString serverHost(NetworkTestRoute route) const;
};

}  // namespace speedtest

#include "platform/NetworkPath.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <set>

namespace platform {
namespace {

constexpr unsigned routeUp = 0x0001;
constexpr unsigned routeReject = 0x0200;

// Addresses and masks are hex digits; an IPv6 one is too long for any integer type.
bool isHexZero(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

std::optional<unsigned> hexFlags(const QString& s)
{
    bool ok = false;
    const uint v = s.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return v;
}

// Interface names come from the kernel's tables; anything that could leave /sys/class/net is refused.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'));
}

std::set<QString> defaultRouteInterfaces(const SysFs& fs)
{
    std::set<QString> names;
    if (auto text = fs.readText("/proc/net/route")) {
        const QStringList lines = QString::fromUtf8(text->data(), qsizetype(text->size())).split(QLatin1Char('\n'));
        for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line is the column header
            const QStringList f = lines[i].split(QLatin1Char('\t'), Qt::SkipEmptyParts);
            if (f.size() < 8) continue;
            const auto flags = hexFlags(f[3].trimmed());
            if (!flags || !(*flags & routeUp) || (*flags & routeReject)) continue;
            if (isHexZero(f[1].trimmed()) && isHexZero(f[7].trimmed())) names.insert(f[0].trimmed());
        }
    }
    if (auto text = fs.readText("/proc/net/ipv6_route")) {
        const QStringList lines = QString::fromUtf8(text->data(), qsizetype(text->size())).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const QStringList f = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (f.size() < 10) continue;
            const auto flags = hexFlags(f[8]);
            if (!flags || !(*flags & routeUp) || (*flags & routeReject)) continue;
            if (isHexZero(f[0]) && isHexZero(f[1])) names.insert(f[9]);
        }
    }
    names.erase(QStringLiteral("lo"));
    return names;
}

}  // namespace

NetworkPath readNetworkPath(const SysFs& fs)
{
    NetworkPath path;
    for (const QString& name : defaultRouteInterfaces(fs)) {
        if (!isPlainName(name)) continue;
        const std::string dir = "/sys/class/net/" + name.toStdString();
        if (!fs.isDirectory(dir)) continue;
        const QString oper = QString::fromStdString(fs.readText(dir + "/operstate").value_or("unknown")).trimmed();
        if (oper == QLatin1String("down") || oper == QLatin1String("lowerlayerdown") || oper == QLatin1String("notpresent"))
            continue;
        path.satisfied = true;

        if (fs.exists(dir + "/wireless") || fs.exists(dir + "/phy80211")) {
            path.usesWifi = true;
            continue;
        }
        const QString uevent = QString::fromStdString(fs.readText(dir + "/uevent", 64 * 1024).value_or(""));
        if (uevent.split(QLatin1Char('\n')).contains(QStringLiteral("DEVTYPE=wwan"))) {
            // Without a network manager to say so, a modem's data plan is the one kind taken as metered.
            path.usesCellular = true;
            path.isExpensive = true;
            continue;
        }
        if (fs.readInt(dir + "/type") == 1 && fs.exists(dir + "/device")) path.usesWired = true;
    }
    return path;
}

NetworkPath networkPathFrom(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium, bool metered)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    NetworkPath path;
    path.satisfied = reachability == R::Local || reachability == R::Site || reachability == R::Online;
    path.usesWired = medium == M::Ethernet;
    path.usesWifi = medium == M::WiFi;
    path.usesCellular = medium == M::Cellular;
    path.isExpensive = metered;
    return path;
}

}  // namespace platform

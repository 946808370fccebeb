#include "FixtureTree.h"
#include "platform/NetworkPathMonitor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

using platformtest::makeTree;
using platform::NetworkPath;

namespace {

using Entries = std::vector<std::pair<QString, QByteArray>>;

const QByteArray routeHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

QByteArray defaultRoute(const QByteArray& iface, const QByteArray& flags = "0003")
{
    return iface + "\t00000000\t0102A8C0\t" + flags + "\t0\t0\t100\t00000000\t0\t0\t0\n";
}

QByteArray subnetRoute(const QByteArray& iface)
{
    return iface + "\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
}

QByteArray v6Default(const QByteArray& iface, const QByteArray& flags = "00000003")
{
    return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
           "fe800000000000000000000000000001 00000400 00000001 00000000 "
           + flags + " " + iface + "\n";
}

Entries iface(const QString& name, const QByteArray& type, const QByteArray& oper, Entries extra = {})
{
    const QString dir = QStringLiteral("/sys/class/net/") + name + QLatin1Char('/');
    Entries e{{dir + "type", type + "\n"}, {dir + "operstate", oper + "\n"}, {dir + "uevent", "INTERFACE=" + name.toUtf8() + "\n"}};
    for (auto& [path, content] : extra) e.push_back({dir + path, content});
    return e;
}

Entries ethernet(const QString& name, const QByteArray& oper = "up") { return iface(name, "1", oper, {{"device/", ""}}); }
Entries wifi(const QString& name) { return iface(name, "1", "up", {{"device/", ""}, {"wireless/", ""}}); }

Entries operator+(Entries a, const Entries& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Entries routes(const QByteArray& v4, const QByteArray& v6 = {})
{
    return {{"/proc/net/route", routeHeader + v4}, {"/proc/net/ipv6_route", v6}};
}

}  // namespace

TEST(NetworkPath, KernelTables)
{
    struct Row {
        const char* name;
        Entries tree;
        NetworkPath path;
    };
    const Entries lo = iface("lo", "772", "unknown");
    const Row rows[] = {
        {"wired", routes(defaultRoute("eth0") + subnetRoute("eth0")) + ethernet("eth0") + lo, {true, true, false, false}},
        {"wi-fi", routes(defaultRoute("wlan0")) + wifi("wlan0"), {true, false, true, false}},
        {"wi-fi by phy80211", routes(defaultRoute("wlp2s0")) + iface("wlp2s0", "1", "up", {{"device/", ""}, {"phy80211/", ""}}),
         {true, false, true, false}},
        {"wired and wi-fi", routes(defaultRoute("wlan0") + defaultRoute("eth0")) + wifi("wlan0") + ethernet("eth0"),
         {true, true, true, false}},
        {"cellular over IPv6 only", routes("", v6Default("wwan0"))
                                        + iface("wwan0", "65534", "up", {{"device/", ""}, {"uevent", "DEVTYPE=wwan\nINTERFACE=wwan0\n"}}),
         {true, false, false, true, true}},  // a modem's data is metered
        {"tunnel", routes(defaultRoute("tun0")) + iface("tun0", "65534", "unknown") + ethernet("eth0"), {true, false, false, false}},
        {"virtual ethernet", routes(defaultRoute("veth0")) + iface("veth0", "1", "up"), {true, false, false, false}},
        {"no default route", routes(subnetRoute("eth0")) + ethernet("eth0"), {}},
        {"link down", routes(defaultRoute("eth0")) + ethernet("eth0", "down"), {}},
        {"route not up", routes(defaultRoute("eth0", "0002")) + ethernet("eth0"), {}},
        {"reject route on loopback", routes("", v6Default("lo", "00200200")) + lo, {}},
        {"interface gone", routes(defaultRoute("eth1")) + ethernet("eth0"), {}},
        {"no tables", ethernet("eth0"), {}},
    };
    for (const Row& row : rows) EXPECT_EQ(platform::readNetworkPath(platform::SysFs(makeTree(row.tree))), row.path) << row.name;
}

TEST(NetworkPath, FromTheNetworkManager)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    struct Row {
        R reachability;
        M medium;
        bool metered;
        NetworkPath path;
    };
    const Row rows[] = {
        {R::Online, M::WiFi, false, {true, false, true, false, false, false}},
        {R::Local, M::Ethernet, true, {true, true, false, false, true, false}},
        {R::Site, M::Cellular, true, {true, false, false, true, true, false}},
        {R::Online, M::Bluetooth, false, {true, false, false, false, false, false}},
        {R::Disconnected, M::Ethernet, false, {false, true, false, false, false, false}},
        {R::Unknown, M::Unknown, false, {}},
    };
    for (const Row& row : rows) EXPECT_EQ(platform::networkPathFrom(row.reachability, row.medium, row.metered), row.path);
}

TEST(NetworkPath, MonitorReadsOffTheCallersThreadAndFollowsRouteEvents)
{
    const std::string root = makeTree(routes(defaultRoute("eth0")) + ethernet("eth0"));
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);

    std::mutex mutex;
    std::vector<NetworkPath> seen;
    bool offCaller = true;
    QThread* const caller = QThread::currentThread();
    auto waitFor = [&](size_t n) {
        QDeadlineTimer limit(10000);
        while (!limit.hasExpired()) {
            {
                std::lock_guard lock(mutex);
                if (seen.size() >= n) return true;
            }
            QThread::msleep(5);
        }
        return false;
    };
    {
        platform::SystemNetworkPathMonitor monitor({platform::SysFs(root), false, [fd = fds[0]] { return fd; }});
        EXPECT_FALSE(monitor.current());
        monitor.start([&](const NetworkPath& p) {
            std::lock_guard lock(mutex);
            seen.push_back(p);
            offCaller = offCaller && QThread::currentThread() != caller;
        });
        ASSERT_TRUE(waitFor(1));
        EXPECT_EQ(monitor.current(), (NetworkPath{true, true, false, false}));

        // The cable comes out: the kernel drops the route and says so.
        QFile route(QString::fromStdString(root) + "/proc/net/route");
        ASSERT_TRUE(route.open(QIODevice::WriteOnly | QIODevice::Truncate));
        route.write(routeHeader);
        route.close();
        ASSERT_EQ(::write(fds[1], "x", 1), 1);
        ASSERT_TRUE(waitFor(2));
    }  // the watcher closes its end
    ::close(fds[1]);
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<NetworkPath>{{true, true, false, false}, {}}));
    EXPECT_TRUE(offCaller);
}

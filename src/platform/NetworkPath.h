#pragma once

#include "platform/SysFs.h"

#include <QNetworkInformation>

namespace platform {

// What the machine's current route to the network looks like: whether it can carry traffic, which
// kinds of interface carry it, and whether the network asks to be used sparingly.
struct NetworkPath {
    bool satisfied = false;
    bool usesWired = false;
    bool usesWifi = false;
    bool usesCellular = false;
    bool isExpensive = false;
    bool isConstrained = false;  // Linux has no low-data mode; always false here

    bool operator==(const NetworkPath&) const = default;
};

// The path from the kernel's own tables, for machines without a network manager to ask:
// - an interface carries traffic when it holds a usable default route (IPv4 in /proc/net/route,
//   IPv6 in /proc/net/ipv6_route; loopback and reject routes do not count) and its operstate is not
//   down, lowerlayerdown or notpresent; the path is satisfied when any interface does;
// - such an interface is Wi-Fi when /sys/class/net/<if> has `wireless` or `phy80211`, cellular when
//   its `uevent` says DEVTYPE=wwan, wired when its `type` is 1 (Ethernet) and it has a `device` link;
//   anything else (tunnels, bridges, PPP) counts as other;
// - a path through a WWAN modem is expensive (metered); nothing else here can tell a metered network.
NetworkPath readNetworkPath(const SysFs& fs);

// The path as the network manager reports it through Qt: usable when reachability is local, site or
// online; the kind from the primary connection's medium; expensive when the connection is metered.
NetworkPath networkPathFrom(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium, bool metered);

}  // namespace platform

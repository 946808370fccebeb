#include "readings/NetworkSampler.h"

#include <string_view>

namespace {

constexpr int64_t arphrdEther = 1;

uint64_t addHeld(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

std::string ueventValue(const platform::SysFs& fs, const std::string& dir, std::string_view key)
{
    auto text = fs.readText(dir + "/uevent", 4096);
    if (!text) return {};
    std::string_view rest(*text);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
    }
    return {};
}

}  // namespace

NetworkSampler::NetworkSampler(platform::SysFs fs, const platform::Clock& clock)
    : fs_(std::move(fs)), clock_(clock)
{
}

std::optional<InterfaceBucket> NetworkSampler::interfaceBucket(const platform::SysFs& fs, const std::string& name)
{
    const std::string dir = "/sys/class/net/" + name;
    const std::string devtype = ueventValue(fs, dir, "DEVTYPE");
    if (devtype == "wwan") return InterfaceBucket::cellular;
    if (devtype == "wlan" || fs.isDirectory(dir + "/wireless") || fs.readLink(dir + "/phy80211"))
        return InterfaceBucket::wifi;
    // Hardware Ethernet only: bridges, virtual pairs, VLANs and bonds have no device of their own
    // and would count the same bytes again.
    if (fs.readLink(dir + "/device") && fs.readInt(dir + "/type") == arphrdEther) return InterfaceBucket::wifi;
    return std::nullopt;
}

std::optional<InterfaceCounterMap> NetworkSampler::readCounters(const platform::SysFs& fs)
{
    const auto names = fs.list("/sys/class/net");
    if (names.empty()) return std::nullopt;
    InterfaceCounterMap counters;
    for (const auto& name : names) {
        auto bucket = interfaceBucket(fs, name);
        if (!bucket) continue;
        const std::string stats = "/sys/class/net/" + name + "/statistics/";
        auto received = fs.readUInt(stats + "rx_bytes");
        auto sent = fs.readUInt(stats + "tx_bytes");
        if (!received || !sent) continue;
        // 64-bit kernels keep every interface counter 64 bits wide, so a decrease is a restart.
        counters[name] = InterfaceCounters{*bucket, *received, *sent, CounterWidth::bits64};
    }
    return counters;
}

std::optional<NetworkReading> NetworkSampler::sample()
{
    auto counters = readCounters(fs_);
    if (!counters) return std::nullopt;
    const double now = clock_.monotonic();
    auto deltas = tracker_.update(*counters);
    const auto previous = previousTime_;
    previousTime_ = now;
    if (!deltas || !previous) return std::nullopt;
    const double elapsed = now - *previous;
    if (!(elapsed > 0)) return std::nullopt;

    wifiTotal_ = addHeld(wifiTotal_, addHeld(deltas->wifiReceived, deltas->wifiSent));
    cellularTotal_ = addHeld(cellularTotal_, addHeld(deltas->cellularReceived, deltas->cellularSent));
    return NetworkReading{double(deltas->wifiReceived) / elapsed, double(deltas->wifiSent) / elapsed,
                          double(deltas->cellularReceived) / elapsed, double(deltas->cellularSent) / elapsed,
                          wifiTotal_, cellularTotal_};
}

#include "readings/linux/NetCounters.h"

#include "readings/linux/KernelText.h"

#include <string_view>

namespace linuxsys {

namespace {

constexpr int64_t arphrdEther = 1;

std::string ueventValue(const platform::SysFs& fs, const std::string& dir, std::string_view key)
{
    auto text = fs.readText(dir + "/uevent", 4096);
    if (!text) return {};
    return std::string(procfs::equalsField(*text, key).value_or(std::string_view()));
}

}  // namespace

NetCounters::NetCounters(platform::SysFs fs) : fs_(std::move(fs)), interfaces_(fs_, "/sys/class/net") {}

std::optional<InterfaceBucket> NetCounters::interfaceBucket(const platform::SysFs& fs, const std::string& name)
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

std::optional<InterfaceCounterMap> NetCounters::counters()
{
    auto listed = interfaces_.entries();
    if (listed.empty()) return std::nullopt;
    // What kind an interface is stays as long as it does; a new one under an old name has a new inode.
    if (listed != listed_) {
        counted_.clear();
        for (const auto& entry : listed) {
            auto bucket = interfaceBucket(fs_, entry.name);
            if (!bucket) continue;
            const std::string stats = "/sys/class/net/" + entry.name + "/statistics/";
            counted_.push_back({entry.name, *bucket, platform::KeptFile(fs_, stats + "rx_bytes"),
                                platform::KeptFile(fs_, stats + "tx_bytes")});
        }
        listed_ = std::move(listed);
    }
    InterfaceCounterMap counters;
    for (auto& c : counted_) {
        auto received = c.received.readUInt();
        auto sent = c.sent.readUInt();
        if (!received || !sent) continue;
        // 64-bit kernels keep every interface counter 64 bits wide, so a decrease is a restart.
        counters[c.name] = InterfaceCounters{c.bucket, *received, *sent, CounterWidth::bits64};
    }
    return counters;
}

}  // namespace linuxsys

NetworkSampler::NetworkSampler(const platform::SysFs& fs, const platform::Clock& clock)
    : NetworkSampler(std::make_unique<linuxsys::NetCounters>(fs), clock)
{
}

std::optional<InterfaceCounterMap> NetworkSampler::readCounters(const platform::SysFs& fs)
{
    return linuxsys::NetCounters(fs).counters();
}

std::optional<InterfaceBucket> NetworkSampler::interfaceBucket(const platform::SysFs& fs, const std::string& name)
{
    return linuxsys::NetCounters::interfaceBucket(fs, name);
}

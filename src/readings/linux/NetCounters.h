#pragma once

#include "platform/KeptFile.h"
#include "readings/NetworkSampler.h"

#include <string>
#include <vector>

namespace linuxsys {

// The byte counters in /sys/class/net/*/statistics of the interfaces that count, kept open; which
// interfaces count is looked at again only when the list of interfaces changed.
class NetCounters : public NetworkSampler::Source {
public:
    explicit NetCounters(platform::SysFs fs);

    std::optional<InterfaceCounterMap> counters() override;

    // The bucket an interface counts in; nothing for interfaces that are not counted.
    static std::optional<InterfaceBucket> interfaceBucket(const platform::SysFs& fs, const std::string& name);

private:
    // A counted interface with its counter files kept open.
    struct Counted {
        std::string name;
        InterfaceBucket bucket;
        platform::KeptFile received;
        platform::KeptFile sent;
    };

    platform::SysFs fs_;
    platform::KeptFolder interfaces_;
    std::vector<platform::DirEntry> listed_;  // the list `counted_` was made from
    std::vector<Counted> counted_;
};

}  // namespace linuxsys

#pragma once

#include "platform/NetworkPath.h"
#include "platform/SysFs.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace platform {

// Watches the network path and reports each change. `start` is called once; `onUpdate` then runs on
// the watcher's own thread with the first path and with every path that differs from the last one.
class NetworkPathMonitor {
public:
    virtual ~NetworkPathMonitor() = default;
    virtual void start(std::function<void(const NetworkPath&)> onUpdate) = 0;
};

// The machine's watcher. On its own thread it asks the network manager through Qt where a backend
// loads; otherwise it reads the kernel's route and interface tables (readNetworkPath) again whenever
// the kernel announces a link, address or route change on a netlink socket. Nothing of it runs on
// the caller's thread.
class SystemNetworkPathMonitor final : public NetworkPathMonitor {
public:
    struct Options {
        SysFs fs;
        bool useNetworkManager = true;
        // Opens a non-blocking socket that becomes readable on route and link changes; -1 when
        // there is none (the path is then read once).
        std::function<int()> openRouteEvents;
    };

    SystemNetworkPathMonitor();
    explicit SystemNetworkPathMonitor(Options options);
    // Stops the watcher, waiting a little for its thread; a thread stuck in a system call is left
    // to end on its own.
    ~SystemNetworkPathMonitor() override;

    void start(std::function<void(const NetworkPath&)> onUpdate) override;

    // The latest path seen, for callers that need an answer at once; absent before the first.
    std::optional<NetworkPath> current() const;

    // A netlink route socket for link, address and route events.
    static int openNetlinkRouteSocket();

    struct Shared;  // between the owner and the watcher thread

private:
    Options options_;
    std::shared_ptr<Shared> shared_;
    QThread* thread_ = nullptr;
};

}  // namespace platform

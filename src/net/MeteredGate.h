#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace net {

// Whether the current network path is metered, as HTTP sessions see it. Linux has no per-request
// switch that keeps traffic off an expensive interface, so sessions that were not allowed one refuse
// to start requests while this says metered, and end those in flight when it turns metered.
class MeteredGate {
public:
    // The one gate the program's sessions use; the application feeds it from the network path.
    static const std::shared_ptr<MeteredGate>& shared();

    bool isMetered() const;
    void setMetered(bool metered);

    // `changed` runs on the thread that calls setMetered, under the gate's lock: keep it tiny (a
    // wake-up). After unsubscribe returns it never runs again.
    std::uint64_t subscribe(std::function<void()> changed);
    void unsubscribe(std::uint64_t token);

private:
    mutable std::mutex lock_;
    bool metered_ = false;
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, std::function<void()>> listeners_;
};

}  // namespace net

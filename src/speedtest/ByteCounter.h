#pragma once

#include "net/BootClock.h"
#include "net/HttpSession.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>

namespace speedtest {

// Counts the payload of one transfer. The session's thread feeds it; the transfer reads it from the
// UI thread. One lock guards everything, and it is never held while the refill hook runs.
class ByteCounter {
public:
    explicit ByteCounter(const net::BootClock& clock = net::BootClock::system()) : clock_(clock) {}

    struct Snapshot {
        std::int64_t total = 0;
        double rate = 0;  // bytes per second over the last second
    };

    void add(std::int64_t bytes);
    Snapshot snapshot() const;
    // Whether a request of `size` may start; in limited mode it is counted against `budget`.
    bool reserve(std::int64_t size, std::int64_t budget, bool unlimited);
    static bool accepts(const std::optional<net::HttpResponse>& response, bool isUpload);

    // Session callbacks.
    void receive(const net::HttpTask& task, const net::HttpResponse& response, std::size_t size);
    void sent(const net::HttpTask& task, std::int64_t bytes);
    void complete(const net::HttpTask& task, const std::optional<net::HttpResponse>& response,
                  net::HttpError error);

    // The refill hook: installed before the first request, removed when the transfer ends.
    void setOnFinish(std::function<void()> hook);
    // Runs `f` under the lock with the hook's presence and the reservation, for the refill.
    template <class F>
    auto withLock(F&& f)
    {
        std::lock_guard guard(lock_);
        return f();
    }
    bool hookInstalledLocked() const { return bool(onFinish_); }
    bool reserveLocked(std::int64_t size, std::int64_t budget, bool unlimited);

    bool budgetSpent(std::int64_t budget) const;  // reserved ≥ budget with nothing active
    // Upload outcome: whether a result may be given.
    bool uploadMeasurable() const;

    // For tests.
    std::int64_t reserved() const;
    int active() const;

private:
    const net::BootClock& clock_;
    mutable std::mutex lock_;
    std::int64_t total_ = 0;
    std::deque<std::pair<std::int64_t, std::int64_t>> samples_;  // (instant, total)
    int successfulUploads_ = 0;
    int rejectedUploads_ = 0;
    std::set<std::uint64_t> activeUploads_;
    std::int64_t reserved_ = 0;
    int active_ = 0;
    std::function<void()> onFinish_;
};

}  // namespace speedtest

/*
 * Shared helpers for the net tests: a fixed list of loopback host names, a builder that turns
 * LoopbackHosts into an HttpTestConfig, and Recorder. Recorder is an HttpDelegate that tallies
 * every callback under one mutex and signals a condition variable on each completion, so a test
 * thread can wait for completions.
 */
#pragma once

#include "LoopbackHosts.h"
#include "net/HttpSession.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace nettest {

inline const std::vector<std::string>& hostNames()
{
    // Built once and shared by every caller.
    static const std::vector<std::string> names{"intl.test", "maker.test", "canary.test", "site.test"};
    return names;
}

inline std::shared_ptr<const net::HttpTestConfig> testConfig(speedserver::LoopbackHosts& hosts)
{
    auto config = std::make_shared<net::HttpTestConfig>();
    // Trusts the hosts' test CA, and connectTo routes each host name to its loopback server.
    config->caPem = hosts.caPem();
    config->connectTo = hosts.connectTo();
    return config;
}

// Writes down every callback and lets the test wait for completions.
class Recorder : public net::HttpDelegate {
public:
    struct Completion {
        std::uint64_t id;
        std::optional<net::HttpResponse> response;
        net::HttpError error;
    };

    void received(const net::HttpTask&, const net::HttpResponse& r, const char*, std::size_t size) override
    {
        // Each callback takes the lock because waitFor() and done() read the same fields from the
        // test thread.
        std::lock_guard guard(lock);
        receivedBytes += std::int64_t(size);
        lastResponse = r;
        noteCallback();
    }
    void sent(const net::HttpTask&, std::int64_t bytes) override
    {
        std::lock_guard guard(lock);
        sentBytes += bytes;
        ++sentCalls;
        noteCallback();
    }
    void completed(const net::HttpTask& task, const std::optional<net::HttpResponse>& response,
                   net::HttpError error) override
    {
        std::lock_guard guard(lock);
        completions.push_back({task.id, response, error});
        noteCallback();
        // Notified after the push under the lock. The predicate in waitFor() rechecks the count,
        // so spurious wakeups are harmless.
        changed.notify_all();
    }

    // The count is cumulative: waitFor(3) after two earlier completions waits for just one more.
    // Returns false if limit passes first.
    bool waitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, [&] { return completions.size() >= count; });
    }
    // Returns a copy, so the caller can read it without the lock.
    std::vector<Completion> done()
    {
        std::lock_guard guard(lock);
        return completions;
    }
    // After this, callbacks are still recorded, but each one also increments lateCallbacks.
    void closeBook()
    {
        std::lock_guard guard(lock);
        closed = true;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Completion> completions;
    std::int64_t receivedBytes = 0;
    std::int64_t sentBytes = 0;
    int sentCalls = 0;
    std::optional<net::HttpResponse> lastResponse;
    bool closed = false;
    int lateCallbacks = 0;

private:
    void noteCallback()
    {
        if (closed) ++lateCallbacks;
    }
};

}  // namespace nettest

/*
 * Counts the bytes one transfer moves and its rate over a sliding one-second window, reserves
 * request sizes against a byte budget, and tallies upload outcomes. The session callbacks receive,
 * sent and complete feed it, reserve or withLock with reserveLocked decide whether a new request
 * may start, and complete calls the refill hook after a successful request. One mutex guards all
 * of the state and is released before the hook runs.
 */
#include "speedtest/ByteCounter.h"

namespace speedtest {

namespace {
constexpr std::int64_t second = 1'000'000'000;
}

void ByteCounter::add(std::int64_t bytes)
{
    std::lock_guard guard(lock_);
    const std::int64_t now = clock_.now();
    total_ += bytes;
    // After appending, samples older than one second are dropped, but the newest always stays;
    // e.g. samples at 0, 0.4 and 1.3 s keep only 0.4 and 1.3.
    samples_.emplace_back(now, total_);
    while (samples_.size() > 1 && now - samples_.front().first > second) samples_.pop_front();
}

ByteCounter::Snapshot ByteCounter::snapshot() const
{
    std::lock_guard guard(lock_);
    Snapshot s{total_, 0};
    if (!samples_.empty()) {
        const auto& first = samples_.front();
        const auto& last = samples_.back();
        const std::int64_t now = clock_.now();
        // A rate needs two distinct instants and a last sample no older than a second, so a
        // stalled transfer reports 0; e.g. totals 1,000 at 0.2 s and 3,000 at 0.7 s give 2,000 /
        // 0.5 = 4,000 bytes per second.
        if (last.first > first.first && now - last.first <= second)
            s.rate = double(last.second - first.second) / net::BootClock::seconds(first.first, last.first);
    }
    return s;
}

bool ByteCounter::reserve(std::int64_t size, std::int64_t budget, bool unlimited)
{
    std::lock_guard guard(lock_);
    return reserveLocked(size, budget, unlimited);
}

bool ByteCounter::reserveLocked(std::int64_t size, std::int64_t budget, bool unlimited)
{
    // Without a hook no transfer is running, so every request is refused, unlimited ones included.
    if (!onFinish_) return false;
    // Unlimited requests are neither reserved nor counted as active.
    if (unlimited) return true;
    // Budget 100 with 70 reserved: a request of 40 is refused, and one of 30 fills the budget
    // exactly.
    if (budget - reserved_ < size) return false;
    reserved_ += size;
    ++active_;
    return true;
}

bool ByteCounter::accepts(const std::optional<net::HttpResponse>& response, bool isUpload)
{
    if (!response) return false;
    // Uploads accept any 2xx status; downloads need exactly 200 with an octet-stream body.
    if (isUpload) return response->status >= 200 && response->status <= 299;
    return response->status == 200 && response->mimeType == "application/octet-stream";
}

void ByteCounter::receive(const net::HttpTask& task, const net::HttpResponse& response, std::size_t size)
{
    // POST tasks are uploads, whose bytes are counted in sent instead.
    if (task.method == net::HttpMethod::post) return;
    if (response.status == 200 && response.mimeType == "application/octet-stream") add(std::int64_t(size));
}

void ByteCounter::sent(const net::HttpTask& task, std::int64_t bytes)
{
    {
        std::lock_guard guard(lock_);
        // Marks the upload as in flight, so uploadMeasurable can answer before any upload
        // completes.
        activeUploads_.insert(task.id);
    }
    add(bytes);
}

void ByteCounter::complete(const net::HttpTask& task, const std::optional<net::HttpResponse>& response,
                           net::HttpError error)
{
    // Our own cancellations: the transfer has ended and nothing may change any more.
    if (error == net::HttpError::cancelled) return;
    const bool isUpload = task.method == net::HttpMethod::post;
    const bool ok = error == net::HttpError::none && accepts(response, isUpload);
    // The hook is copied under the lock and called after it is released, so a hook that reserves
    // again through withLock does not lock the mutex twice.
    std::function<void()> hook;
    {
        std::lock_guard guard(lock_);
        if (isUpload) {
            activeUploads_.erase(task.id);
            ++(ok ? successfulUploads_ : rejectedUploads_);
        }
        // Floors at zero, so a completion without a matching reservation cannot drive active_
        // negative.
        if (active_ > 0) --active_;
        hook = onFinish_;
    }
    // Only a successful request triggers a refill; failures just settle the counts.
    if (ok && hook) hook();
}

void ByteCounter::setOnFinish(std::function<void()> hook)
{
    // Declared before the guard, the old hook is destroyed after the lock is released.
    std::function<void()> old;
    std::lock_guard guard(lock_);
    old.swap(onFinish_);
    onFinish_ = std::move(hook);
}

bool ByteCounter::budgetSpent(std::int64_t budget) const
{
    std::lock_guard guard(lock_);
    return reserved_ >= budget && active_ == 0;
}

bool ByteCounter::uploadMeasurable() const
{
    std::lock_guard guard(lock_);
    if (successfulUploads_ > 0) return true;
    // Without any success, upload counts as measurable only while some upload is in flight and
    // none has been rejected.
    return rejectedUploads_ == 0 && !activeUploads_.empty();
}

std::int64_t ByteCounter::reserved() const
{
    std::lock_guard guard(lock_);
    return reserved_;
}

int ByteCounter::active() const
{
    std::lock_guard guard(lock_);
    return active_;
}

}  // namespace speedtest

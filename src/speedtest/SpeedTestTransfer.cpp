#include "speedtest/SpeedTestTransfer.h"

#include <map>
#include <mutex>

namespace speedtest {

namespace {

class CounterDelegate final : public net::HttpDelegate {
public:
    explicit CounterDelegate(std::shared_ptr<ByteCounter> counter) : counter_(std::move(counter)) {}
    void received(const net::HttpTask& task, const net::HttpResponse& response, const char*,
                  std::size_t size) override
    {
        counter_->receive(task, response, size);
    }
    void sent(const net::HttpTask& task, std::int64_t bytes) override { counter_->sent(task, bytes); }
    void completed(const net::HttpTask& task, const std::optional<net::HttpResponse>& response,
                   net::HttpError error) override
    {
        counter_->complete(task, response, error);
    }

private:
    std::shared_ptr<ByteCounter> counter_;
};

std::int64_t nanoseconds(double seconds) { return std::int64_t(seconds * 1e9); }

}  // namespace

SpeedTestTransfer::SpeedTestTransfer(SpeedTestEndpoints endpoints, HttpEnvironment http, TransferTiming timing,
                                     QObject* parent)
    : QObject(parent), endpoints_(std::move(endpoints)), http_(std::move(http)), timing_(timing)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SpeedTestTransfer::tick);
}

SpeedTestTransfer::~SpeedTestTransfer() { cancel(); }

std::shared_ptr<const net::HttpBody> SpeedTestTransfer::uploadBody(std::int64_t size)
{
    static std::mutex lock;
    static std::map<std::int64_t, std::shared_ptr<const net::HttpBody>> bodies;
    std::lock_guard guard(lock);
    auto& body = bodies[size];
    // Made on the UI thread when the upload starts; zeroing 8 MB by hand there stalled it for
    // hundreds of milliseconds where page faults are slow.
    if (!body) body = net::HttpBody::zeros(std::size_t(size));
    return body;
}

net::HttpRequest SpeedTestTransfer::makeRequest() const
{
    net::HttpRequest r;
    r.idleTimeout = timing_.requestTimeout;
    if (parameters_.direction == TransferDirection::download) {
        r.method = net::HttpMethod::get;
        r.url = endpoints_.downloadURL(parameters_.route, requestSize_).toStdString();
        // Never more than was asked for, whatever the server sends.
        r.maxBodyBytes = requestSize_;
    } else {
        r.method = net::HttpMethod::post;
        r.url = endpoints_.uploadURL(parameters_.route).toStdString();
        r.body = uploadBody(requestSize_);
        r.contentType = "application/octet-stream";
    }
    return r;
}

void SpeedTestTransfer::start(const Parameters& parameters, Callbacks callbacks)
{
    cancel();
    parameters_ = parameters;
    callbacks_ = std::move(callbacks);
    counter_ = std::make_shared<ByteCounter>(*http_.clock);
    session_ = std::make_unique<net::HttpSession>(http_.sessionConfig(parameters.metered),
                                                  std::make_shared<CounterDelegate>(counter_));
    const net::BootClock* clock = http_.clock;
    start_ = clock->now();
    deadline_ = start_ + nanoseconds(timing_.duration);
    const bool upload = parameters.direction == TransferDirection::upload;
    requestSize_ = !parameters.unlimited ? TransferRequestSizes::limited
                   : upload             ? TransferRequestSizes::unlimitedUpload
                                        : TransferRequestSizes::unlimitedDownload;
    if (upload) uploadBody(requestSize_);
    mark_.reset();
    running_ = true;

    // The hook runs on the session's thread after an accepted answer and replaces that request.
    // It holds the counter only weakly (the counter owns it), and starts its request under the
    // counter's lock so that clean-up, which removes the hook under that lock first, never races it.
    std::weak_ptr<ByteCounter> weak = counter_;
    net::HttpSession* session = session_.get();
    const auto deadline = deadline_;
    const auto size = requestSize_;
    const auto budget = parameters.budget;
    const bool unlimited = parameters.unlimited;
    const net::HttpRequest request = makeRequest();
    counter_->setOnFinish([weak, session, clock, deadline, size, budget, unlimited, request] {
        if (clock->now() >= deadline) return;
        auto counter = weak.lock();
        if (!counter) return;
        counter->withLock([&] {
            if (!counter->hookInstalledLocked()) return;
            if (counter->reserveLocked(size, budget, unlimited)) session->start(request);
        });
    });

    for (int i = 0; i < TransferRequestSizes::initialRequests; ++i)
        if (counter_->reserve(size, budget, unlimited)) session_->start(request);

    if (clock->now() < deadline_)
        timer_.start(int(timing_.tick * 1000));
    else
        stop();
}

void SpeedTestTransfer::tick()
{
    if (!running_) return;
    const std::int64_t now = http_.clock->now();
    const auto snapshot = counter_->snapshot();
    if (callbacks_.live) callbacks_.live(snapshot.rate);
    if (!running_) return;
    if (!parameters_.unlimited) {
        if (snapshot.total >= parameters_.budget || counter_->budgetSpent(parameters_.budget)) {
            stop();
            return;
        }
    }
    if (!mark_ && now - start_ >= nanoseconds(timing_.warmUp)) mark_ = {snapshot.total, now};
    if (now < deadline_)
        timer_.start(int(timing_.tick * 1000));
    else
        stop();
}

void SpeedTestTransfer::stop()
{
    const std::int64_t total = counter_->snapshot().total;
    const std::int64_t now = http_.clock->now();
    std::optional<double> rate;
    const bool measurable =
        total >= 1 && (parameters_.direction == TransferDirection::download || counter_->uploadMeasurable());
    if (measurable) {
        std::int64_t from = start_;
        std::int64_t base = 0;
        if (mark_ && mark_->first < total) {
            base = mark_->first;
            from = mark_->second;
        }
        const double seconds = net::BootClock::seconds(from, now);
        if (seconds > 0) rate = double(total - base) / seconds;
    }
    auto finished = std::move(callbacks_.finished);
    cleanUp();
    if (finished) finished(total, rate);
}

void SpeedTestTransfer::cancel()
{
    if (!running_) return;
    cleanUp();
}

void SpeedTestTransfer::cleanUp()
{
    running_ = false;
    timer_.stop();
    callbacks_ = {};
    if (counter_) counter_->setOnFinish(nullptr);
    if (session_) session_->invalidate();
    session_.reset();
    counter_.reset();
}

}  // namespace speedtest

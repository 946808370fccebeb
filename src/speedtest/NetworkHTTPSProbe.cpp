/*
 * Times a single HEAD request. probe builds a dedicated session around a delegate, stamps the
 * start instant and starts the request; when the session reports completion, the delegate turns
 * the elapsed time, or a failure, into a ProbeResult and hands it over once. The returned handle
 * owns the session, and both cancelling and destroying it invalidate that session.
 */
#include "speedtest/NetworkHTTPSProbe.h"

#include <utility>


namespace speedtest {

namespace {

class ProbeDelegate final : public net::HttpDelegate {
public:
    ProbeDelegate(bool requireSuccess, const net::BootClock* clock, std::function<void(ProbeResult)> done)
        : requireSuccess_(requireSuccess), clock_(clock), done_(std::move(done))
    {
    }

    // Must be set before the request starts, because completed measures from this instant.
    void started(std::int64_t at) { start_ = at; }

    void completed(const net::HttpTask&, const std::optional<net::HttpResponse>& response,
                   net::HttpError error) override
    {
        // Starts as failed and stays so for a transport error, a missing response or, with
        // requireSuccess, a non-2xx status.
        ProbeResult result;
        if (error == net::HttpError::none && response &&
            (!requireSuccess_ || (response->status >= 200 && response->status <= 299)))
            result = {net::BootClock::milliseconds(start_, clock_->now()), false};
        // exchange empties done_ before the call, so a second completion finds nothing and the
        // callback runs at most once.
        if (auto done = std::exchange(done_, nullptr)) done(result);
    }

private:
    bool requireSuccess_;
    const net::BootClock* clock_;
    std::function<void(ProbeResult)> done_;
    std::int64_t start_ = 0;
};

class Probe final : public ProbeHandle {
public:
    Probe(const net::HttpSessionConfig& config, std::shared_ptr<ProbeDelegate> delegate)
        : session_(config, std::move(delegate))
    {
    }
    ~Probe() override { session_.invalidate(); }
    void cancel() override { session_.invalidate(); }
    net::HttpSession& session() { return session_; }

private:
    net::HttpSession session_;
};

}  // namespace

std::unique_ptr<ProbeHandle> NetworkHTTPSProbe::probe(const QString& url, double timeout, bool allowsCellular,
                                                      bool requireSuccess, std::function<void(ProbeResult)> done,
                                                      const HttpEnvironment& environment)
{
    auto delegate = std::make_shared<ProbeDelegate>(requireSuccess, environment.clock, std::move(done));
    // allowsCellular becomes the session's allowsExpensive flag.
    auto probe = std::make_unique<Probe>(environment.sessionConfig(allowsCellular), delegate);
    net::HttpRequest request;
    request.url = url.toStdString();
    request.method = net::HttpMethod::head;
    // One value bounds both the idle time and the whole request.
    request.idleTimeout = timeout;
    request.wholeTimeout = timeout;
    // The clock is read immediately before the request is handed over, and the delegate only
    // reads it on the session thread after that hand-over.
    delegate->started(environment.clock->now());
    probe->session().start(std::move(request));
    return probe;
}

}  // namespace speedtest

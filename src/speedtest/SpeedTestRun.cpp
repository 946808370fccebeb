#include "speedtest/SpeedTestRun.h"

#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QMetaObject>

namespace speedtest {

SpeedTestRun::SpeedTestRun(SpeedTest& model, NetworkTestRoute route, bool metered)
    : model_(model), route_(route), metered_(metered),
      transfer_(model.environment_.endpoints, model.environment_.http, model.environment_.timing)
{
}

SpeedTestRun::~SpeedTestRun() { cancel(); }

void SpeedTestRun::cancel()
{
    cancelled_ = true;
    // Ending the probes waits for their sessions, so no result arrives from them afterwards.
    probes_.clear();
    transfer_.cancel();
}

void SpeedTestRun::begin()
{
    if (cancelled_) return;
    // The label comes from a snapshot of the path, so asking for it can never hold the test up.
    network_ = model_.environment_.currentNetwork ? model_.environment_.currentNetwork() : QString();

    const auto& env = model_.environment_;
    const auto targets = model_.latencies();
    pendingProbes_ = int(targets.size());
    for (const auto& entry : targets) {
        const bool server = entry.id == QLatin1String("server");
        const QString url = server ? env.endpoints.latencyURL(route_)
                                   : QStringLiteral("https://") + entry.host + QStringLiteral("/");
        // The run outlives its probes: cancel and the destructor end them (and wait) first.
        SpeedTestRun* self = this;
        const QString id = entry.id;
        probes_.push_back(NetworkHTTPSProbe::probe(
            url, env.probeTimeout, metered_, server,
            [self, inbox = inbox_, id](ProbeResult result) {
                {
                    std::lock_guard guard(inbox->lock);
                    inbox->results.emplace_back(id, result);
                }
                QMetaObject::invokeMethod(self, "takeProbeResults", Qt::QueuedConnection);
            },
            env.http));
    }
    if (pendingProbes_ == 0) startTransfer(TransferDirection::download);
}

void SpeedTestRun::takeProbeResults()
{
    std::vector<std::pair<QString, ProbeResult>> results;
    {
        std::lock_guard guard(inbox_->lock);
        results.swap(inbox_->results);
    }
    for (const auto& [id, result] : results) probeFinished(id, result);
}

void SpeedTestRun::probeFinished(const QString& id, ProbeResult result)
{
    if (cancelled_) return;
    model_.setLatency(id, result.failed ? std::nullopt : std::optional(result.milliseconds));
    if (--pendingProbes_ > 0) return;
    probes_.clear();
    startTransfer(TransferDirection::download);
}

void SpeedTestRun::startTransfer(TransferDirection direction)
{
    if (cancelled_) return;
    model_.set(model_.phase_, SpeedTest::Phase{direction == TransferDirection::download
                                                   ? SpeedTest::Phase::download
                                                   : SpeedTest::Phase::upload, {}},
               SpeedTest::Field::phase);
    const bool unlimited = route_ == NetworkTestRoute::international && !metered_;
    SpeedTestTransfer::Parameters p{route_, direction, SpeedTest::limitedBudget, unlimited, metered_};
    SpeedTestTransfer::Callbacks callbacks;
    callbacks.live = [this](double rate) { model_.set(model_.liveSpeed_, rate, SpeedTest::Field::liveSpeed); };
    if (direction == TransferDirection::download)
        callbacks.finished = [this](std::int64_t total, std::optional<double> rate) { downloadFinished(total, rate); };
    else
        callbacks.finished = [this](std::int64_t total, std::optional<double> rate) { uploadFinished(total, rate); };
    transfer_.start(p, std::move(callbacks));
}

void SpeedTestRun::downloadFinished(std::int64_t total, std::optional<double> rate)
{
    model_.addBytesUsed(total);
    if (cancelled_) return;
    if (!rate) {
        model_.set(model_.phase_, SpeedTest::Phase{SpeedTest::Phase::failed, SpeedTest::failureMessage},
                   SpeedTest::Field::phase);
        end();
        return;
    }
    model_.set(model_.download_, rate, SpeedTest::Field::download);
    // Started from the event loop so the download's transfer has fully unwound first.
    QMetaObject::invokeMethod(this, [this] { startTransfer(TransferDirection::upload); }, Qt::QueuedConnection);
}

void SpeedTestRun::uploadFinished(std::int64_t total, std::optional<double> rate)
{
    model_.addBytesUsed(total);
    if (cancelled_) return;
    model_.set(model_.upload_, rate, SpeedTest::Field::upload);
    model_.set(model_.liveSpeed_, 0.0, SpeedTest::Field::liveSpeed);

    SpeedTestRecord record;
    record.id = platform::newUuid();
    record.date = platform::Clock::system().now();
    record.download = model_.download_.value_or(0);
    record.upload = rate;
    std::int64_t probes = 0, failures = 0;
    bool serverSeen = false;
    for (const auto& entry : model_.latencies_) {
        if (entry.id == QLatin1String("server")) {
            if (!serverSeen) record.latency = entry.milliseconds;
            serverSeen = true;
            continue;
        }
        ++probes;
        if (!entry.milliseconds) ++failures;
    }
    record.network = network_;
    record.bytesUsed = model_.bytesUsed_;
    record.route = route_;
    record.metered = metered_;
    record.probeCount = probes;
    record.probeFailures = failures;
    model_.set(model_.finishedRecord_, std::optional(record), SpeedTest::Field::finishedRecord);
    SpeedTestHistory* history = model_.environment_.history ? model_.environment_.history : &SpeedTestHistory::shared();
    history->add(record);
    model_.set(model_.phase_, SpeedTest::Phase{rate ? SpeedTest::Phase::done : SpeedTest::Phase::partial, {}},
               SpeedTest::Field::phase);
    end();
}

void SpeedTestRun::end()
{
    cancelled_ = true;
    deleteLater();
}

}  // namespace speedtest

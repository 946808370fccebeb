/*
 * Holds the state of one speed test for the UI and starts the run that fills it in. start resets
 * every field, seeds the latency list and creates a SpeedTestRun that begins from the event loop;
 * each change is announced through changed with that field's tag. At most one run is referenced at
 * a time, in run_, which reset cancels and hands to deleteLater.
 */
#include "speedtest/SpeedTest.h"

#include "platform/Text.h"
#include "speedtest/SpeedTestRun.h"

namespace speedtest {

SpeedTest::SpeedTest(QObject* parent) : SpeedTest(Environment{}, parent) {}

SpeedTest::SpeedTest(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
}

SpeedTest::~SpeedTest()
{
    // Deleted at once here, unlike reset, which defers deletion to the event loop.
    if (run_) delete run_.data();
}

std::vector<LatencyResult> SpeedTest::latencyTargets(NetworkTestRoute route, const SpeedTestEndpoints& endpoints)
{
    std::vector<LatencyResult> targets;
    // Probe sites come first and the route's own server last, each without a measurement yet.
    for (const auto& site : endpoints.probeSites(route)) targets.push_back({site.id, site.name, site.host, std::nullopt});
    targets.push_back({QStringLiteral("server"), L("测速服务器"), endpoints.serverHost(route), std::nullopt});
    return targets;
}

void SpeedTest::start(NetworkTestRoute route, bool metered)
{
    // A call while a run is in progress is ignored; it does not restart the test.
    if (phase_.isRunning()) return;
    // Clears any earlier run and all its fields before the new values are set.
    reset();
    set(route_, std::optional(route), Field::route);
    set(phase_, Phase{Phase::latency, {}}, Field::phase);
    latencies_ = latencyTargets(route, environment_.endpoints);
    emit changed(Field::latencies);
    // run_ keeps the run until reset or the destructor disposes of it.
    auto* run = new SpeedTestRun(*this, route, metered);
    run_ = run;
    set(task_, nextTask_++, Field::task);
    // The body starts from the event loop, as a task would, after start has returned.
    QMetaObject::invokeMethod(run, [run] { run->begin(); }, Qt::QueuedConnection);
}

void SpeedTest::reset()
{
    if (run_) {
        // Cancelled now and deleted later from the event loop; clearing run_ makes the next start
        // create a fresh run.
        run_->cancel();
        run_->deleteLater();
        run_ = nullptr;
    }
    set(task_, quint64(0), Field::task);
    set(phase_, Phase{}, Field::phase);
    set(route_, std::optional<NetworkTestRoute>(), Field::route);
    set(liveSpeed_, 0.0, Field::liveSpeed);
    set(download_, std::optional<double>(), Field::download);
    set(upload_, std::optional<double>(), Field::upload);
    latencies_.clear();
    emit changed(Field::latencies);
    set(bytesUsed_, std::int64_t(0), Field::bytesUsed);
    set(finishedRecord_, std::optional<SpeedTestRecord>(), Field::finishedRecord);
}

void SpeedTest::setLatency(const QString& id, std::optional<double> ms)
{
    // Only the first entry with the id is updated; an unknown id changes nothing but still emits
    // changed.
    for (auto& entry : latencies_) {
        if (entry.id == id) {
            entry.milliseconds = ms;
            break;
        }
    }
    emit changed(Field::latencies);
}

void SpeedTest::addBytesUsed(std::int64_t bytes)
{
    // Adds to the running total; reset puts it back to zero.
    bytesUsed_ += bytes;
    emit changed(Field::bytesUsed);
}

}  // namespace speedtest

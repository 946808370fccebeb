#pragma once

#include "speedtest/NetworkHTTPSProbe.h"
#include "speedtest/SpeedTest.h"

#include <QObject>
#include <memory>
#include <mutex>
#include <vector>

namespace speedtest {

// The body of one test, as a chain of steps on the UI thread. Once cancelled it touches nothing.
class SpeedTestRun : public QObject {
    Q_OBJECT
public:
    SpeedTestRun(SpeedTest& model, NetworkTestRoute route, bool metered);
    ~SpeedTestRun() override;

    void begin();
    void cancel();

private:
    // Probe results wait here for the UI thread; the queued call that fetches them carries nothing.
    struct ProbeInbox {
        std::mutex lock;
        std::vector<std::pair<QString, ProbeResult>> results;
    };
    Q_INVOKABLE void takeProbeResults();
    void probeFinished(const QString& id, ProbeResult result);
    void startTransfer(TransferDirection direction);
    void downloadFinished(std::int64_t total, std::optional<double> rate);
    void uploadFinished(std::int64_t total, std::optional<double> rate);
    void end();

    SpeedTest& model_;
    NetworkTestRoute route_;
    bool metered_;
    bool cancelled_ = false;
    std::vector<std::unique_ptr<ProbeHandle>> probes_;
    int pendingProbes_ = 0;
    std::shared_ptr<ProbeInbox> inbox_ = std::make_shared<ProbeInbox>();
    SpeedTestTransfer transfer_;
    QString network_;
};

}  // namespace speedtest

#pragma once

#include "speedtest/HttpEnvironment.h"
#include "speedtest/NetworkTestRoute.h"
#include "speedtest/SpeedTestHistory.h"
#include "speedtest/SpeedTestTransfer.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace speedtest {

struct LatencyResult {
    QString id;  // the site's id, or "server" for the route's own endpoint
    QString name;
    QString host;
    std::optional<double> milliseconds;

    bool operator==(const LatencyResult&) const = default;
};

class SpeedTestRun;

// The speed test's observable model: one test at a time, latency probes of the route's sites and
// server, then a download and an upload transfer, then a record in the history. UI thread only.
class SpeedTest : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum Kind { failed, idle, latency, download, upload, done, partial };
        Kind kind = idle;
        QString message;  // with failed only

        bool operator==(const Phase&) const = default;
        bool isRunning() const { return kind == latency || kind == download || kind == upload; }
    };

    struct Field {
        enum : quint64 {
            phase = 1ull << 0,
            liveSpeed = 1ull << 1,
            download = 1ull << 2,
            upload = 1ull << 3,
            latencies = 1ull << 4,
            route = 1ull << 5,
            bytesUsed = 1ull << 6,
            finishedRecord = 1ull << 7,
            task = 1ull << 8,
        };
    };

    struct Environment {
        SpeedTestEndpoints endpoints = SpeedTestEndpoints::builtIn();
        HttpEnvironment http;
        TransferTiming timing;
        double probeTimeout = 4;
        std::function<QString()> currentNetwork = speedtest::currentNetwork;
        SpeedTestHistory* history = nullptr;  // the shared one when empty
    };

    static inline const QString failureMessage = QStringLiteral("连不上测速服务器，请检查网络后重试。");
    static constexpr std::int64_t limitedBudget = 64'000'000;

    explicit SpeedTest(QObject* parent = nullptr);
    explicit SpeedTest(Environment environment, QObject* parent = nullptr);
    ~SpeedTest() override;

    const Phase& phase() const { return phase_; }
    double liveSpeed() const { return liveSpeed_; }
    std::optional<double> download() const { return download_; }
    std::optional<double> upload() const { return upload_; }
    const std::vector<LatencyResult>& latencies() const { return latencies_; }
    std::optional<NetworkTestRoute> route() const { return route_; }
    std::int64_t bytesUsed() const { return bytesUsed_; }
    const std::optional<SpeedTestRecord>& finishedRecord() const { return finishedRecord_; }
    // The handle of the last started test (0 none); it stays until the next reset.
    quint64 task() const { return task_; }

    void start(NetworkTestRoute route, bool metered);
    void reset();

    static std::vector<LatencyResult> latencyTargets(NetworkTestRoute route, const SpeedTestEndpoints& endpoints);

signals:
    void changed(quint64 fields);

private:
    friend class SpeedTestRun;
    template <class T>
    void set(T& member, T value, quint64 field)
    {
        if (member == value) return;
        member = std::move(value);
        emit changed(field);
    }
    void setLatency(const QString& id, std::optional<double> ms);
    void addBytesUsed(std::int64_t bytes);

    Environment environment_;
    Phase phase_;
    double liveSpeed_ = 0;
    std::optional<double> download_, upload_;
    std::vector<LatencyResult> latencies_;
    std::optional<NetworkTestRoute> route_;
    std::int64_t bytesUsed_ = 0;
    std::optional<SpeedTestRecord> finishedRecord_;
    quint64 task_ = 0;
    quint64 nextTask_ = 1;
    QPointer<SpeedTestRun> run_;
};

}  // namespace speedtest

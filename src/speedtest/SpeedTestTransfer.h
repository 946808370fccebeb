#pragma once

#include "speedtest/ByteCounter.h"
#include "speedtest/HttpEnvironment.h"
#include "speedtest/NetworkTestRoute.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace speedtest {

// The transfer's clock settings; tests shorten them.
struct TransferTiming {
    double duration = 8;         // from the start to the deadline
    double warmUp = 1;           // the mark is taken at the first tick at least this long after start
    double tick = 0.25;
    double requestTimeout = 60;  // a request ends after this long without data

    bool operator==(const TransferTiming&) const = default;
};

enum class TransferDirection { download, upload };

struct TransferRequestSizes {
    static constexpr std::int64_t unlimitedDownload = 25'000'000;
    static constexpr std::int64_t unlimitedUpload = 8'000'000;
    static constexpr std::int64_t limited = 4'000'000;
    static constexpr int initialRequests = 4;
};

// One direction of a speed test: several requests in flight for a fixed time, counted as they move,
// a live rate each tick, and the average after the warm-up. Lives on the UI thread.
class SpeedTestTransfer : public QObject {
    Q_OBJECT
public:
    struct Parameters {
        NetworkTestRoute route = NetworkTestRoute::international;
        TransferDirection direction = TransferDirection::download;
        std::int64_t budget = 64'000'000;
        bool unlimited = false;
        bool metered = false;
    };
    struct Callbacks {
        std::function<void(double rate)> live;  // every tick
        // Once, when the transfer stops by itself: the bytes counted and the rate, if any.
        std::function<void(std::int64_t total, std::optional<double> rate)> finished;
    };

    SpeedTestTransfer(SpeedTestEndpoints endpoints, HttpEnvironment http, TransferTiming timing,
                      QObject* parent = nullptr);
    ~SpeedTestTransfer() override;

    void start(const Parameters& parameters, Callbacks callbacks);
    // Ends the transfer at once; no callback follows.
    void cancel();

    // The zero-filled bodies, made once per program run at their first use and shared.
    static std::shared_ptr<const net::HttpBody> uploadBody(std::int64_t size);

private:
    void tick();
    void stop();
    void cleanUp();
    net::HttpRequest makeRequest() const;

    SpeedTestEndpoints endpoints_;
    HttpEnvironment http_;
    TransferTiming timing_;
    Parameters parameters_;
    Callbacks callbacks_;
    std::shared_ptr<ByteCounter> counter_;
    std::unique_ptr<net::HttpSession> session_;
    QTimer timer_;
    std::int64_t start_ = 0;
    std::int64_t deadline_ = 0;
    std::int64_t requestSize_ = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> mark_;  // (total, instant)
    bool running_ = false;
};

}  // namespace speedtest

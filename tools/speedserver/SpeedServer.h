#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace speedserver {

// What a path answers instead of the normal answer.
struct Faults {
    std::optional<int> status;              // forced status; the rest of the answer is as usual
    std::string location;                   // sent with a forced 3xx
    std::optional<std::string> contentType; // replaces application/octet-stream; "" sends none
    std::int64_t extraBytes = 0;            // the body is this much longer than asked
    bool closeMidBody = false;              // half the body, then the connection closes
    bool hang = false;                      // the request is read and never answered
    int headerDelayMs = 0;                  // wait before the answer starts
    std::int64_t trickleBytesPerSecond = 0; // each body trickles out at this rate
    std::optional<std::string> document;    // answered with 200 and this body, whatever was asked
};

// One request as the server saw it. Header names are in lower case.
struct RequestSeen {
    std::string method;
    std::string path;  // without the query
    std::string target;
    std::map<std::string, std::string> headers;
    std::uint64_t connection = 0;
};

// A small HTTPS/1.1 server on 127.0.0.1 that answers the speed-test endpoints:
//   GET|HEAD /__down?bytes=n and /kestrova-speed/v1/down?bytes=n: n zero bytes, octet-stream
//   (n of 100,000,000 or more is refused with 403);
//   POST /__up and /kestrova-speed/v1/up: the body is read and dropped, 200 with no body;
//   HEAD|GET /kestrova-speed/v1/ping: 204; HEAD|GET /: 200; anything else 404.
// Every answer also sets a cookie, so tests can see that clients never send one back. One
// instance stands for one host; each connection has a thread of its own.
class SpeedServer {
public:
    SpeedServer(std::string certificatePem, std::string keyPem);
    ~SpeedServer();
    SpeedServer(const SpeedServer&) = delete;
    SpeedServer& operator=(const SpeedServer&) = delete;

    // Listens on `address` (IPv4) with a port of the system's choosing; false when that fails.
    bool start(const std::string& address = "127.0.0.1");
    std::uint16_t port() const;
    // Closes every connection and waits for their threads.
    void stop();

    void setFaults(const Faults& faults);                    // every path
    void setFaults(const std::string& path, const Faults& faults);
    void clearFaults();
    // Aggregate limits over all connections in bytes per second; 0 lifts the limit.
    void setSendRate(double bytesPerSecond);
    void setReadRate(double bytesPerSecond);

    int requests(const std::string& path) const;
    int totalRequests() const;
    int connections() const;
    std::int64_t bodyBytesSent() const;
    std::int64_t bodyBytesRead() const;
    int continuesSent() const;  // "100 Continue" answers; clients here should never ask for one
    std::vector<RequestSeen> requestsSeen() const;
    void resetCounters();
    // Waits until every request read so far has been answered to its end or lost its connection.
    // A client can hold a whole answer before the server has counted the last of it, so a test
    // waits here before it reads the counters. False when an answer still runs after `limit`, as
    // a hanging one always does.
    bool waitUntilAnswered(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace speedserver

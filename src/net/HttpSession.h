#pragma once

#include "net/MeteredGate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

// Only tests fill this: a CA to trust instead of the system's, host names to reach on loopback and no
// proxy. Production code never builds one, so certificate checks there always use the system store.
struct HttpTestConfig {
    std::string caPem;
    // "host:port:connect-host:connect-port", as curl's CONNECT_TO takes them.
    std::vector<std::string> connectTo;
};

enum class HttpMethod { head, get, post };

// A request body that many requests may send at once; never copied.
class HttpBody {
public:
    // `size` zero bytes. The memory comes from the system untouched, so making even a large body costs
    // no time on the calling thread: pages are mapped (to the shared zero page) only as they are sent.
    static std::shared_ptr<const HttpBody> zeros(std::size_t size);
    ~HttpBody();
    HttpBody(const HttpBody&) = delete;
    HttpBody& operator=(const HttpBody&) = delete;

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    HttpBody(char* data, std::size_t size) : data_(data), size_(size) {}
    char* data_;
    std::size_t size_;
};

struct HttpRequest {
    std::string url;
    HttpMethod method = HttpMethod::get;
    std::shared_ptr<const HttpBody> body;
    std::string contentType = "application/octet-stream";  // sent with a body only
    // Ends the request after this long without data moving either way.
    double idleTimeout = 60;
    // Ends the request this long after it started, whatever moves; 0 means no limit.
    double wholeTimeout = 0;
    // A response body longer than this ends the request with `tooLarge`; no more is delivered.
    std::optional<std::int64_t> maxBodyBytes;
};

struct HttpResponse {
    int status = 0;
    std::string contentType;  // as sent, empty when missing
    std::string mimeType;     // its media type in lower case, without parameters
    std::string location;     // the Location of a redirect answer, else empty

    bool operator==(const HttpResponse&) const = default;
};

enum class HttpError {
    none,
    cancelled,         // the session was invalidated
    timedOut,
    tooLarge,
    meteredRefused,    // the path is metered and the session may not use it
    tls,
    connect,           // name resolution or connection failed
    other,
};

struct HttpTask {
    std::uint64_t id = 0;
    HttpMethod method = HttpMethod::get;
};

// Told of a session's requests, always on the session's own thread, one call at a time.
class HttpDelegate {
public:
    virtual ~HttpDelegate() = default;
    // A chunk of the response body; `response` is complete (status and headers).
    virtual void received(const HttpTask& task, const HttpResponse& response, const char* data,
                          std::size_t size)
    {
        (void)task; (void)response; (void)data; (void)size;
    }
    // Request body bytes handed to the network since the last call.
    virtual void sent(const HttpTask& task, std::int64_t bytes) { (void)task; (void)bytes; }
    // Exactly once per started request. `response` is set whenever an answer's headers arrived.
    virtual void completed(const HttpTask& task, const std::optional<HttpResponse>& response,
                           HttpError error) = 0;
};

struct HttpSessionConfig {
    // Whether requests may run while the path is metered.
    bool allowsExpensive = false;
    std::shared_ptr<MeteredGate> gate = MeteredGate::shared();
    std::shared_ptr<const HttpTestConfig> test;
};

// A short-lived HTTP client with nothing stored: no cookies, cache, HSTS or alt-svc, no redirects
// followed (a 3xx is the final answer), no Accept-Encoding, HTTP/1.1 only, https only, certificates
// always verified. Its connections and name cache belong to it alone. One thread of its own runs the
// requests and calls the delegate; start and invalidate may be called from any thread.
class HttpSession {
public:
    HttpSession(HttpSessionConfig config, std::shared_ptr<HttpDelegate> delegate);
    ~HttpSession();  // invalidates
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Queues the request; its callbacks follow on the session thread. After invalidate, nothing is
    // started and 0 is returned.
    std::uint64_t start(HttpRequest request);

    // Cancels every outstanding request: each gets one completion with `cancelled` before this
    // returns, and no callback of this session runs after it. The delegate is released. Idempotent.
    void invalidate();

    // Process-wide set-up of libcurl; call once in main before any thread starts.
    static void globalInit();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace net

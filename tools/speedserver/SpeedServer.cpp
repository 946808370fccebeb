/*
 * Runs a small HTTPS/1.1 server on blocking sockets. start loads the PEM certificate and key into
 * an OpenSSL context, binds an IPv4 listener on a port the kernel picks and starts an accept
 * thread. The accept thread gives each connection its own worker, and each worker loops through
 * handle: it reads one request head, may answer 100 Continue, drains any body, applies the
 * configured faults, then writes a head and a zero-filled body. Body bytes in each direction pass
 * through a TokenBucket shared by all connections. Fault settings, counters and the open socket
 * set sit in Impl under one mutex. stop sets the stopped flag and shuts sockets down, so waits and
 * blocked socket calls return before threads are joined.
 */
#include "SpeedServer.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace speedserver {

namespace {

using Clock = std::chrono::steady_clock;
// The largest piece a body is written or read in. It is also the bucket's burst window: an idle
// bucket keeps at most one slice's worth of time as credit.
constexpr std::size_t slice = 16 * 1024;

// Hands out time slots so that all connections together move at most `rate` bytes a second.
class TokenBucket {
public:
    // Restarts the schedule at now, so slots reserved under the old rate do not carry over. A rate
    // of 0 or below turns limiting off.
    void setRate(double rate)
    {
        std::lock_guard guard(lock_);
        rate_ = rate;
        next_ = Clock::now();
    }
    // The moment at which `n` bytes may pass; now when there is no limit.
    Clock::time_point reserve(std::size_t n)
    {
        // Example at 1,000,000 B/s: burst is 16.384 ms. After a long idle, next_ is clamped to
        // now−16.384 ms. Reserving 16384 bytes then returns that past moment, so there is no
        // sleep, and moves next_ to now. The following 16384 bytes get the slot at now, and the
        // one after waits 16.384 ms.
        std::lock_guard guard(lock_);
        const auto now = Clock::now();
        if (rate_ <= 0) return now;
        const auto burst = std::chrono::duration<double>(double(slice) / rate_);
        if (next_ < now - std::chrono::duration_cast<Clock::duration>(burst))
            next_ = now - std::chrono::duration_cast<Clock::duration>(burst);
        // The caller gets the start of its slot; the slot's length is charged to whoever reserves
        // next.
        const auto slot = next_;
        next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(n) / rate_));
        return slot;
    }

private:
    std::mutex lock_;
    double rate_ = 0;
    Clock::time_point next_ = Clock::now();
};

// path is the target before '?' and query is what follows it. Header names are stored lower-cased;
// a repeated name keeps its last value.
struct Request {
    std::string method, target, path, query;
    std::map<std::string, std::string> headers;
};

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s)
{
    // Strips only spaces and tabs; an all-blank string gives an empty one.
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Takes the first '&'-separated pair that begins with "bytes=". It accepts only 1 to 15 ASCII
// digits, so there is no sign or space and stoll cannot overflow. Example: "a=1&bytes=2048" skips
// "a=1", then returns 2048, while "bytes=" or "bytes=-5" gives nullopt. The <= lets an empty last
// pair be examined.
std::optional<std::int64_t> bytesParameter(const std::string& query)
{
    std::size_t at = 0;
    while (at <= query.size()) {
        const auto end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        if (pair.rfind("bytes=", 0) == 0) {
            const std::string digits = pair.substr(6);
            if (digits.empty() || digits.size() > 15 ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return std::nullopt;
            return std::stoll(digits);
        }
        at = end + 1;
    }
    return std::nullopt;
}

// Codes not listed get "Status", so a forced status still yields a well-formed status line.
const char* reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

}  // namespace

struct SpeedServer::Impl {
    std::string certPem, keyPem;
    SSL_CTX* ctx = nullptr;
    int listenFd = -1;
    std::uint16_t port = 0;
    std::thread acceptThread;

    // Guards every member below except the two atomic counters, which workers update without it.
    mutable std::mutex lock;
    // Notified by stop; it wakes sleepUntil and requests held by the hang fault.
    std::condition_variable stopping;
    bool stopped = false;
    // Sockets of connections still being served; stop shuts each down so a blocked SSL_read or
    // SSL_write returns.
    std::set<int> openFds;
    std::vector<std::thread> workers;
    std::optional<Faults> allFaults;
    std::map<std::string, Faults> pathFaults;
    std::map<std::string, int> requestCounts;
    std::vector<RequestSeen> seen;
    int connectionCount = 0;
    int continues = 0;
    int answering = 0;  // requests read whose answer has not ended yet
    std::condition_variable answered;
    std::atomic<std::int64_t> sent{0}, read{0};

    TokenBucket sendBucket, readBucket;

    void acceptLoop();
    void serve(int fd, std::uint64_t connection);
    bool handle(SSL* ssl, std::string& buffer, std::uint64_t connection);
    bool readRequest(SSL* ssl, std::string& buffer, Request& request);
    bool writeAll(SSL* ssl, const char* data, std::size_t size);
    bool sendBody(SSL* ssl, std::int64_t size, std::int64_t trickle);
    bool readBody(SSL* ssl, std::string& buffer, std::int64_t size);
    // Sleeps until `when`; false when the server stops first.
    bool sleepUntil(Clock::time_point when)
    {
        std::unique_lock guard(lock);
        // With a predicate, wait_until returns true only once stopped is set, hence the negation.
        // A time already past returns at once.
        return !stopping.wait_until(guard, when, [&] { return stopped; });
    }
    Faults faultsFor(const std::string& path) const
    {
        std::lock_guard guard(lock);
        // A path's faults replace the all-path faults whole; nothing is merged. The copy lets the
        // caller use it without the lock.
        if (auto it = pathFaults.find(path); it != pathFaults.end()) return it->second;
        return allFaults.value_or(Faults{});
    }
};

SpeedServer::SpeedServer(std::string certificatePem, std::string keyPem) : impl_(std::make_unique<Impl>())
{
    impl_->certPem = std::move(certificatePem);
    impl_->keyPem = std::move(keyPem);
}

SpeedServer::~SpeedServer() { stop(); }

bool SpeedServer::start(const std::string& address)
{
    Impl& s = *impl_;
    // OpenSSL writes with write(2): a client that hangs up must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // If a later step fails, the context stays in ctx and stop frees it.
    s.ctx = SSL_CTX_new(TLS_server_method());
    if (!s.ctx) return false;
    // Makes SSL_read and SSL_write retry internally after non-data records instead of returning
    // early; the blocking loops here count on that.
    SSL_CTX_set_mode(s.ctx, SSL_MODE_AUTO_RETRY);
    BIO* certBio = BIO_new_mem_buf(s.certPem.data(), int(s.certPem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO* keyBio = BIO_new_mem_buf(s.keyPem.data(), int(s.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    // SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey take their own references, so the parsed
    // objects are freed right after in every case.
    const bool loaded = cert && key && SSL_CTX_use_certificate(s.ctx, cert) == 1 &&
                        SSL_CTX_use_PrivateKey(s.ctx, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!loaded) return false;

    s.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listenFd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) return false;
    // Port 0 lets the kernel choose; getsockname reads the chosen port back for port().
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(s.listenFd, 64) != 0 ||
        ::getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    s.port = ntohs(addr.sin_port);
    // Captures Impl by reference. The destructor calls stop, which joins this thread before Impl
    // goes away.
    s.acceptThread = std::thread([&s] { s.acceptLoop(); });
    return true;
}

std::uint16_t SpeedServer::port() const { return impl_->port; }

void SpeedServer::stop()
{
    Impl& s = *impl_;
    std::vector<std::thread> workers;
    {
        std::lock_guard guard(s.lock);
        // A repeated call returns here. A server that was never started passes once with listenFd
        // −1.
        if (s.stopped && !s.acceptThread.joinable()) return;
        s.stopped = true;
        // Done under the same lock that acceptLoop holds while registering a socket, so each
        // registered socket is either swept here or refused there.
        for (int fd : s.openFds) ::shutdown(fd, SHUT_RDWR);
        s.stopping.notify_all();
    }
    // shutdown rather than close wakes the blocked accept4 while the descriptor stays valid for
    // the join.
    if (s.listenFd >= 0) ::shutdown(s.listenFd, SHUT_RDWR);
    // The accept thread is joined before workers are taken, so no worker can be added after the
    // swap.
    if (s.acceptThread.joinable()) s.acceptThread.join();
    {
        std::lock_guard guard(s.lock);
        workers.swap(s.workers);
    }
    for (auto& w : workers) w.join();
    // The context is freed only after every worker, and so every SSL object made from it, is gone.
    if (s.listenFd >= 0) ::close(s.listenFd);
    s.listenFd = -1;
    if (s.ctx) SSL_CTX_free(s.ctx);
    s.ctx = nullptr;
}

void SpeedServer::Impl::acceptLoop()
{
    // Connections are numbered from 1 in accept order; RequestSeen.connection uses the number to
    // tell which requests shared one.
    std::uint64_t next = 1;
    while (true) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Any error other than EINTR ends the loop, including the one stop causes.
            if (errno == EINTR) continue;
            return;
        }
        std::lock_guard guard(lock);
        // A connection accepted while stop ran is closed without a worker.
        if (stopped) {
            ::close(fd);
            return;
        }
        ++connectionCount;
        openFds.insert(fd);
        const std::uint64_t connection = next++;
        // Finished workers stay in the vector until stop joins them.
        workers.emplace_back([this, fd, connection] { serve(fd, connection); });
    }
}

void SpeedServer::Impl::serve(int fd, std::uint64_t connection)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        // Lives as long as the connection, so bytes read past one head, whether body or a
        // pipelined request, carry over to the next call.
        std::string buffer;
        while (handle(ssl, buffer, connection)) {}
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    // Empties this thread's OpenSSL error queue, since failures here end only the connection.
    ERR_clear_error();
    {
        std::lock_guard guard(lock);
        // Erased before close, so stop never shuts down a descriptor number the kernel has already
        // reused.
        openFds.erase(fd);
    }
    ::close(fd);
}

bool SpeedServer::Impl::readRequest(SSL* ssl, std::string& buffer, Request& request)
{
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        // A head still unfinished past 64 KiB, or an end of stream, ends the connection.
        if (buffer.size() > 64 * 1024) return false;
        char chunk[4096];
        const int n = SSL_read(ssl, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, std::size_t(n));
    }
    const std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    std::size_t lineEnd = head.find("\r\n");
    // Example: "GET /__down?bytes=10 HTTP/1.1" gives method GET, target "/__down?bytes=10", path
    // "/__down" and query "bytes=10". The version is not read.
    const std::string line = head.substr(0, lineEnd);
    const auto sp1 = line.find(' ');
    const auto sp2 = line.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
    request.method = line.substr(0, sp1);
    request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const auto q = request.target.find('?');
    request.path = request.target.substr(0, q);
    request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
    while (lineEnd != std::string::npos) {
        const auto start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // The last header line has no CRLF, because the head was cut before the blank line.
        const std::string h = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const auto colon = h.find(':');
        // Lines without a colon are skipped; once lineEnd is npos the loop ends.
        if (colon == std::string::npos) continue;
        request.headers[lower(trim(h.substr(0, colon)))] = trim(h.substr(colon + 1));
    }
    return true;
}

bool SpeedServer::Impl::writeAll(SSL* ssl, const char* data, std::size_t size)
{
    while (size > 0) {
        // Pieces of at most 1 MiB keep the length within int for SSL_write.
        const int n = SSL_write(ssl, data, int(std::min<std::size_t>(size, 1 << 20)));
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool SpeedServer::Impl::sendBody(SSL* ssl, std::int64_t size, std::int64_t trickle)
{
    // Every body is zeros from one shared read-only slice.
    static const std::vector<char> zeros(slice, 0);
    auto trickleAt = Clock::now();
    while (size > 0) {
        std::size_t n = std::size_t(std::min<std::int64_t>(size, std::int64_t(slice)));
        if (trickle > 0) {
            // A trickle sends pieces of trickle/10 bytes, at least 1, on a clock of its own. At
            // 1000 B/s that means 100 bytes at 0, 0.1 s, 0.2 s and so on. The shared send bucket
            // still applies on top.
            n = std::min<std::size_t>(n, std::size_t(std::max<std::int64_t>(1, trickle / 10)));
            if (!sleepUntil(trickleAt)) return false;
            trickleAt += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(n) / double(trickle)));
        }
        if (!sleepUntil(sendBucket.reserve(n))) return false;
        if (!writeAll(ssl, zeros.data(), n)) return false;
        // Counts only bytes SSL_write took, so an aborted body counts what actually left.
        sent += std::int64_t(n);
        size -= std::int64_t(n);
    }
    return true;
}

bool SpeedServer::Impl::readBody(SSL* ssl, std::string& buffer, std::int64_t size)
{
    // Body bytes that arrived with the head are consumed first, without pacing. Example:
    // Content-Length 50000 with 3000 buffered erases 3000, then reads 47000 in pieces of up to
    // 16384.
    const std::int64_t buffered = std::min<std::int64_t>(size, std::int64_t(buffer.size()));
    buffer.erase(0, std::size_t(buffered));
    read += buffered;
    size -= buffered;
    std::vector<char> chunk(slice);
    while (size > 0) {
        const std::size_t want = std::size_t(std::min<std::int64_t>(size, std::int64_t(slice)));
        // Reserves the full want even when SSL_read returns fewer bytes; the data is discarded.
        if (!sleepUntil(readBucket.reserve(want))) return false;
        const int n = SSL_read(ssl, chunk.data(), int(want));
        if (n <= 0) return false;
        read += n;
        size -= n;
    }
    return true;
}

bool SpeedServer::Impl::handle(SSL* ssl, std::string& buffer, std::uint64_t connection)
{
    Request request;
    // Returns true to keep the connection for another request; false makes serve close it.
    if (!readRequest(ssl, buffer, request)) return false;
    {
        std::lock_guard guard(lock);
        // Counted before faults or body handling, so hung and failed requests still appear in
        // requests() and requestsSeen().
        ++requestCounts[request.path];
        seen.push_back({request.method, request.path, request.target, request.headers, connection});
        ++answering;
    }
    // However the answer ends, it ends here: after the last byte is counted.
    struct Ended {
        Impl& s;
        ~Ended()
        {
            std::lock_guard guard(s.lock);
            --s.answering;
            s.answered.notify_all();
        }
    } ended{*this};
    const Faults faults = faultsFor(request.path);
    const bool isHead = request.method == "HEAD";

    std::int64_t bodyIn = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
        try {
            // stoll reads leading digits ("12x" gives 12) and throws on none, which closes the
            // connection. A negative length reads no body.
            bodyIn = std::stoll(it->second);
        } catch (...) {
            return false;
        }
    }
    if (auto it = request.headers.find("expect"); it != request.headers.end() &&
                                                   lower(it->second) == "100-continue") {
        {
            std::lock_guard guard(lock);
            ++continues;
        }
        const std::string line = "HTTP/1.1 100 Continue\r\n\r\n";
        // Sent before the body is read, and only when the client asked for it.
        if (!writeAll(ssl, line.data(), line.size())) return false;
    }
    if (bodyIn > 0 && !readBody(ssl, buffer, bodyIn)) return false;

    if (faults.hang) {
        std::unique_lock guard(lock);
        // Even a stop ends this request without an answer, and it stays in answering until then.
        stopping.wait(guard, [&] { return stopped; });
        return false;
    }
    if (faults.headerDelayMs > 0 &&
        !sleepUntil(Clock::now() + std::chrono::milliseconds(faults.headerDelayMs)))
        return false;

    // Without faults, GET|HEAD down gives 400 for a missing or malformed bytes and 403 from
    // 100,000,000 up. POST up, ping and / answer with no body, and anything else gets a 404 with
    // no body.
    int status = 404;
    std::string type = "text/plain";
    std::int64_t bodyOut = 0;
    const bool down = request.path == "/__down" || request.path == "/kestrova-speed/v1/down";
    const bool up = request.path == "/__up" || request.path == "/kestrova-speed/v1/up";
    if (down && (request.method == "GET" || isHead)) {
        const auto n = bytesParameter(request.query);
        if (!n) {
            status = 400;
        } else if (*n >= 100'000'000) {
            status = 403;
        } else {
            status = 200;
            type = "application/octet-stream";
            bodyOut = *n;
        }
    } else if (up && request.method == "POST") {
        status = 200;
    } else if (request.path == "/kestrova-speed/v1/ping" && (isHead || request.method == "GET")) {
        status = 204;
    } else if (request.path == "/" && (isHead || request.method == "GET")) {
        status = 200;
        type = "text/html";
    }

    // The order sets precedence: a document sets 200 and JSON, then a forced status or type
    // overrides it. A 3xx status empties the body, and extraBytes is added last. Example:
    // bytes=1000 with extraBytes 24 declares and sends 1024 zeros.
    if (faults.document) {
        status = 200;
        type = "application/json";
        bodyOut = std::int64_t(faults.document->size());
    }
    if (faults.status) status = *faults.status;
    if (faults.contentType) type = *faults.contentType;
    const bool redirect = status >= 300 && status < 400;
    if (redirect) bodyOut = 0;
    bodyOut += faults.extraBytes;

    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    // An empty forced content type leaves the header out.
    if (!type.empty()) head += "Content-Type: " + type + "\r\n";
    if (status != 204) head += "Content-Length: " + std::to_string(bodyOut) + "\r\n";
    if (redirect) head += "Location: " + faults.location + "\r\n";
    head += "Cache-Control: no-store\r\nSet-Cookie: visit=1; Path=/\r\n\r\n";
    if (!writeAll(ssl, head.data(), head.size())) return false;
    // HEAD declares the same length as GET but sends no body.
    if (isHead || status == 204) return true;
    // A document is written whole, without trickle or the send bucket.
    if (faults.document && !redirect) return writeAll(ssl, faults.document->data(), faults.document->size());
    if (faults.closeMidBody) {
        // Integer half, so 1001 sends 500. The result is ignored because the connection closes
        // either way.
        sendBody(ssl, bodyOut / 2, faults.trickleBytesPerSecond);
        return false;
    }
    return sendBody(ssl, bodyOut, faults.trickleBytesPerSecond);
}

void SpeedServer::setFaults(const Faults& faults)
{
    std::lock_guard guard(impl_->lock);
    // Affects requests whose faults are looked up after this; a request already past faultsFor
    // keeps its copy.
    impl_->allFaults = faults;
}

void SpeedServer::setFaults(const std::string& path, const Faults& faults)
{
    std::lock_guard guard(impl_->lock);
    // Matched against the path without its query; a second call for a path replaces the first.
    impl_->pathFaults[path] = faults;
}

void SpeedServer::clearFaults()
{
    std::lock_guard guard(impl_->lock);
    impl_->allFaults.reset();
    impl_->pathFaults.clear();
}

void SpeedServer::setSendRate(double bytesPerSecond) { impl_->sendBucket.setRate(bytesPerSecond); }
void SpeedServer::setReadRate(double bytesPerSecond) { impl_->readBucket.setRate(bytesPerSecond); }

int SpeedServer::requests(const std::string& path) const
{
    std::lock_guard guard(impl_->lock);
    // Keys are paths without the query.
    auto it = impl_->requestCounts.find(path);
    return it == impl_->requestCounts.end() ? 0 : it->second;
}

int SpeedServer::totalRequests() const
{
    std::lock_guard guard(impl_->lock);
    // Counts recorded requests, so resetCounters zeroes it as well.
    return int(impl_->seen.size());
}

int SpeedServer::connections() const
{
    std::lock_guard guard(impl_->lock);
    return impl_->connectionCount;
}

// Read without the lock, so they can still move while a body runs; waitUntilAnswered settles them.
std::int64_t SpeedServer::bodyBytesSent() const { return impl_->sent; }
std::int64_t SpeedServer::bodyBytesRead() const { return impl_->read; }

int SpeedServer::continuesSent() const
{
    std::lock_guard guard(impl_->lock);
    return impl_->continues;
}

std::vector<RequestSeen> SpeedServer::requestsSeen() const
{
    std::lock_guard guard(impl_->lock);
    return impl_->seen;
}

bool SpeedServer::waitUntilAnswered(std::chrono::milliseconds limit) const
{
    std::unique_lock guard(impl_->lock);
    // With a predicate, wait_for returns its final value, which is true at once when nothing is in
    // flight.
    return impl_->answered.wait_for(guard, limit, [&] { return impl_->answering == 0; });
}

void SpeedServer::resetCounters()
{
    std::lock_guard guard(impl_->lock);
    // answering is left as it is because it tracks live requests. A body still running keeps
    // adding to sent and read after this.
    impl_->requestCounts.clear();
    impl_->seen.clear();
    impl_->connectionCount = 0;
    impl_->continues = 0;
    impl_->sent = 0;
    impl_->read = 0;
}

}  // namespace speedserver

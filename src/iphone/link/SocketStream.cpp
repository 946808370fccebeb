#include "iphone/link/SocketStream.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace iphone {

namespace {

// Open descriptors, so that quitting can shut them down. Closing happens under the same lock, so a
// shutdown never reaches a descriptor number that was already reused.
struct Registry {
    std::mutex mutex;
    std::set<int> open;
    bool quitting = false;
};

Registry& registry()
{
    static Registry r;
    return r;
}

USBMuxFailure unavailable() { return USBMuxFailure{USBMuxFailure::Kind::unavailable}; }

void setTimeouts(int fd, std::chrono::milliseconds timeout)
{
    timeval tv{};
    tv.tv_sec = timeout.count() / 1000;
    tv.tv_usec = (timeout.count() % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

DeviceResult<std::shared_ptr<SocketStream>> SocketStream::connect(const QString& path,
                                                                  std::chrono::milliseconds timeout,
                                                                  Deadline deadline)
{
    // A read out of time ends as its transfers would, not as a daemon that is not there.
    if (deadline && std::chrono::steady_clock::now() >= *deadline) return closedFailure();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return DeviceError(unavailable());

    // At most 103 bytes of the path, so the address always ends in a zero byte.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(addr.sun_path, encoded.constData(), std::min<std::size_t>(std::size_t(encoded.size()), 103));
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return DeviceError(unavailable());
    }

    setTimeouts(fd, timeout);
    // Linux has no per-socket no-SIGPIPE option: every send passes MSG_NOSIGNAL instead.

    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.quitting) {
            ::close(fd);
            return DeviceError(unavailable());
        }
    }
    auto stream = std::make_shared<SocketStream>(fd);
    stream->timeout_ = timeout;
    stream->deadline_ = deadline;
    return stream;
}

bool SocketStream::armTimeouts()
{
    if (!deadline_) return true;
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(*deadline_ - steady_clock::now());
    // A zero timeout would mean waiting for ever.
    if (left < 1ms) return false;
    if (left < timeout_) setTimeouts(fd_, left);
    return true;
}

SocketStream::SocketStream(int fd) : fd_(fd)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.open.insert(fd_);
}

SocketStream::~SocketStream()
{
    close();
}

bool SocketStream::isClosed() const
{
    std::lock_guard lock(registry().mutex);
    return isClosed_;
}

void SocketStream::close()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (isClosed_) return;
    isClosed_ = true;
    r.open.erase(fd_);
    ::close(fd_);
}

void SocketStream::shutdownAll()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.quitting = true;
    for (int fd : r.open) ::shutdown(fd, SHUT_RDWR);
}

std::optional<DeviceError> SocketStream::write(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        if (!armTimeouts()) return closedFailure();
        const ssize_t n = ::send(fd_, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 1) return closedFailure();
        p += n;
        left -= std::size_t(n);
    }
    return std::nullopt;
}

DeviceResult<QByteArray> SocketStream::read(qsizetype count)
{
    // Filled in steps rather than allocated whole: the count often comes from the peer.
    constexpr qsizetype step = 1 << 20;
    QByteArray out;
    while (out.size() < count) {
        const qsizetype have = out.size();
        out.resize(have + std::min(step, count - have));
        qsizetype filled = have;
        while (filled < out.size()) {
            if (!armTimeouts()) return closedFailure();
            const ssize_t n = ::recv(fd_, out.data() + filled, std::size_t(out.size() - filled), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 1) return closedFailure();
            filled += n;
        }
    }
    return out;
}

}  // namespace iphone

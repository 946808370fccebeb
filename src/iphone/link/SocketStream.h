#pragma once

#include "iphone/link/ByteStream.h"

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace iphone {

// A Unix-domain stream socket to the daemon; after a successful Connect the same socket is the tunnel
// to a device port. The descriptor is closed exactly once, by close() or on destruction.
class SocketStream final : public ByteStream {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{8000};

    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    // Fails with USBMuxFailure::unavailable. The timeout holds per system read or write; the deadline,
    // when there is one, for all of them together, so a peer that trickles a byte at a time still ends.
    static DeviceResult<std::shared_ptr<SocketStream>> connect(const QString& path,
                                                                std::chrono::milliseconds timeout = defaultTimeout,
                                                                Deadline deadline = std::nullopt);

    ~SocketStream() override;
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    std::optional<DeviceError> write(const QByteArray& bytes) override;
    DeviceResult<QByteArray> read(qsizetype count) override;
    void close() override;
    Deadline deadline() const override { return deadline_; }

    int fd() const { return fd_; }
    bool isClosed() const;

    // Called before each system read or write on the descriptor, here and by the TLS layer: shortens
    // the socket's timeouts to what is left before the deadline; false once it has passed.
    bool armTimeouts();

    // At quit: ends every blocking read or write on open device sockets at once, and refuses new
    // connections, so no worker holds the exit for a timeout.
    static void shutdownAll();

    explicit SocketStream(int fd);  // takes ownership; for connect() and tests

private:
    int fd_;
    bool isClosed_ = false;
    std::chrono::milliseconds timeout_ = defaultTimeout;
    Deadline deadline_;
};

}  // namespace iphone

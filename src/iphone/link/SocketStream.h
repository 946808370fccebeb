#pragma once

#include "iphone/link/ByteStream.h"

#include <QString>
#include <chrono>
#include <memory>

namespace iphone {

// A Unix-domain stream socket to the daemon; after a successful Connect the same socket is the tunnel
// to a device port. The descriptor is closed exactly once, by close() or on destruction.
class SocketStream final : public ByteStream {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{8000};

    // Fails with USBMuxFailure::unavailable. The timeout holds per system read or write.
    static DeviceResult<std::shared_ptr<SocketStream>> connect(const QString& path,
                                                                std::chrono::milliseconds timeout = defaultTimeout);

    ~SocketStream() override;
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    std::optional<DeviceError> write(const QByteArray& bytes) override;
    DeviceResult<QByteArray> read(qsizetype count) override;
    void close() override;

    int fd() const { return fd_; }
    bool isClosed() const;

    // At quit: ends every blocking read or write on open device sockets at once, and refuses new
    // connections, so no worker holds the exit for a timeout.
    static void shutdownAll();

    explicit SocketStream(int fd);  // takes ownership; for connect() and tests

private:
    int fd_;
    bool isClosed_ = false;
};

}  // namespace iphone

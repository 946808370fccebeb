#pragma once

#include "iphone/link/DeviceError.h"

#include <QByteArray>
#include <chrono>
#include <optional>

namespace iphone {

// A blocking, connected byte pipe: the daemon's socket, the tunnel to a device port, or TLS over it.
// Streams are shared by reference (std::shared_ptr) and used by one thread at a time.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Sends every byte, or fails (nullopt means sent).
    virtual std::optional<DeviceError> write(const QByteArray& bytes) = 0;
    // Exactly `count` bytes, or fails; a count of 0 returns at once.
    virtual DeviceResult<QByteArray> read(qsizetype count) = 0;
    // Never fails; closing again does nothing more.
    virtual void close() = 0;

    // When the read this stream serves must end, if it must: the work on what the stream brought
    // (decoding, counting) stops then too, not only its transfers.
    virtual std::optional<std::chrono::steady_clock::time_point> deadline() const { return std::nullopt; }
};

}  // namespace iphone

#pragma once

#include "iphone/link/ByteStream.h"

namespace fakeiphone {

// A stream over bytes in memory: reads take from `incoming` (running short fails as a closed
// connection), writes append to `outgoing`.
class MemoryStream final : public iphone::ByteStream {
public:
    QByteArray incoming;
    QByteArray outgoing;
    int closeCount = 0;
    std::optional<std::chrono::steady_clock::time_point> until;  // the read's deadline, when it has one

    std::optional<iphone::DeviceError> write(const QByteArray& bytes) override
    {
        outgoing += bytes;
        return std::nullopt;
    }
    iphone::DeviceResult<QByteArray> read(qsizetype count) override
    {
        if (incoming.size() < count) return iphone::closedFailure();
        QByteArray out = incoming.left(count);
        incoming.remove(0, count);
        return out;
    }
    void close() override { ++closeCount; }
    std::optional<std::chrono::steady_clock::time_point> deadline() const override { return until; }
};

}  // namespace fakeiphone

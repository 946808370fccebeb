#pragma once

#include "iphone/link/ByteStream.h"

#include <QStringList>
#include <cstdint>
#include <memory>

namespace iphone {

// The device's file-access protocol, as far as listing a folder goes. One client per service stream;
// packet numbers count from 1 and are never reset.
class AFCClient {
public:
    static constexpr std::uint64_t opReadDirectory = 3;
    static constexpr std::uint64_t opData = 2;
    static constexpr std::uint64_t maxLength = 0x3FFFFFF;

    explicit AFCClient(std::shared_ptr<ByteStream> stream) : stream_(std::move(stream)) {}

    struct Reply {
        std::uint64_t operation = 0;
        QByteArray data;
    };
    DeviceResult<Reply> transact(std::uint64_t operation, const QByteArray& data);
    // The entry names without "." and ".."; a reply other than data gives an empty list.
    DeviceResult<QStringList> listDirectory(const QString& path);

    ByteStream& stream() { return *stream_; }

private:
    std::shared_ptr<ByteStream> stream_;
    std::uint64_t packetNumber_ = 0;
};

}  // namespace iphone

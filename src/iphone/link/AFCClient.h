#pragma once

#include "iphone/link/ByteStream.h"

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace iphone {

// The device's file-access protocol, as far as listing a folder goes. One client per service stream;
// packet numbers count from 1 and are never reset.
class AFCClient {
public:
    static constexpr std::uint64_t opReadDirectory = 3;
    static constexpr std::uint64_t opData = 2;
    static constexpr std::uint64_t maxLength = 0x3FFFFFF;

    // A crash-report folder holds some hundreds of names of some tens of bytes each, and one never
    // emptied tens of thousands. Names are counted, not kept, so only the reply is bounded: 4 MiB holds
    // over 100,000 names of the usual length (the most crash logs a phone plausibly reports), 20,000
    // of 200 bytes, and its most names, all one letter long, take well under a second to count. A
    // longer listing is refused, unread.
    static constexpr qsizetype maxListingBytes = qsizetype(4) << 20;

    explicit AFCClient(std::shared_ptr<ByteStream> stream) : stream_(std::move(stream)) {}

    struct Reply {
        std::uint64_t operation = 0;
        QByteArray data;
    };
    // A reply whose data is longer than `maxData` fails as a broken connection before it is read.
    DeviceResult<Reply> transact(std::uint64_t operation, const QByteArray& data, std::uint64_t maxData = maxLength - 40);

    // What one listing cost: the bytes of the reply kept while its names were counted, and the names
    // handed on ("." and ".." are not names).
    struct Listing {
        qsizetype bytesKept = 0;
        qsizetype names = 0;
    };
    using Visit = std::function<void(const QString& name)>;
    // Hands each entry name but "." and ".." to `visit` as it is split off the reply, keeping none of
    // them. A reply other than data (the device's error status), one past maxListingBytes, or the
    // stream's deadline passing, fails as a broken connection.
    std::optional<DeviceError> forEachEntry(const QString& path, const Visit& visit, Listing* account = nullptr);

    ByteStream& stream() { return *stream_; }

private:
    std::shared_ptr<ByteStream> stream_;
    std::uint64_t packetNumber_ = 0;
};

}  // namespace iphone

#include "iphone/link/AFCClient.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

namespace iphone {

namespace {

constexpr char magic[] = "CFA6LPAA";

}  // namespace

DeviceResult<AFCClient::Reply> AFCClient::transact(std::uint64_t operation, const QByteArray& data,
                                                   std::uint64_t maxData)
{
    ++packetNumber_;
    QByteArray packet(40, '\0');
    std::memcpy(packet.data(), magic, 8);
    qToLittleEndian<quint64>(40 + quint64(data.size()), packet.data() + 8);
    qToLittleEndian<quint64>(40 + quint64(data.size()), packet.data() + 16);
    qToLittleEndian<quint64>(packetNumber_, packet.data() + 24);
    qToLittleEndian<quint64>(operation, packet.data() + 32);
    packet += data;
    if (auto failed = stream_->write(packet)) return *failed;

    auto header = stream_->read(40);
    if (!header) return header.error();
    const QByteArrayView fields(header.value());
    if (fields.size() < 40) return closedFailure();  // a stream that came back short
    const char* h = fields.data();
    const quint64 entire = qFromLittleEndian<quint64>(h + 8);
    const quint64 thisLength = qFromLittleEndian<quint64>(h + 16);
    if (std::memcmp(h, magic, 8) != 0 || entire < 40 || entire > maxLength || thisLength < 40 || thisLength > entire)
        return closedFailure();
    if (entire - 40 > maxData) return closedFailure();
    auto body = stream_->read(qsizetype(entire - 40));
    if (!body) return body.error();
    return Reply{qFromLittleEndian<quint64>(h + 32), std::move(body).value()};
}

std::optional<DeviceError> AFCClient::forEachEntry(const QString& path, const Visit& visit, Listing* account)
{
    Listing own;
    Listing& cost = account ? *account : own;
    cost = Listing{};
    auto reply = transact(opReadDirectory, path.toUtf8() + '\0', std::uint64_t(maxListingBytes));
    if (!reply) return reply.error();
    // A status in place of the names is the device's error: the folder could not be listed, which
    // is not the same as a folder with nothing in it.
    if (reply.value().operation != opData) return closedFailure();
    const QByteArray& bytes = reply.value().data;
    cost.bytesKept = bytes.size();
    const auto deadline = stream_->deadline();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    qsizetype pieces = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\0', at);
        if (end < 0) end = bytes.size();
        const QByteArrayView piece(bytes.constData() + at, end - at);
        at = end + 1;
        if (piece.isEmpty()) continue;
        if (deadline && ++pieces % 256 == 0 && std::chrono::steady_clock::now() >= *deadline) return closedFailure();
        const QString name = utf8(piece);
        if (utf8.hasError()) {
            utf8.resetState();
            continue;
        }
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        ++cost.names;
        visit(name);
    }
    return std::nullopt;
}

}  // namespace iphone

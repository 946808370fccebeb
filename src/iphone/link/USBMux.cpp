#include "iphone/link/USBMux.h"

#include "platform/FreedMemory.h"
#include "platform/plist/PropertyList.h"

#include <QtEndian>
#include <openssl/crypto.h>

namespace iphone::USBMux {

using platform::PlistDict;
using platform::PlistValue;

namespace {

const QString productName = QStringLiteral("Kestrova");

// What a device list's decoding must have taken for its memory to be worth handing back: far more than
// an honest list of many devices takes.
constexpr std::size_t listCostWorthReturning = std::size_t(1) << 20;

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty() && !bytes.isDetached()) {
        bytes.clear();  // another copy still holds the bytes; that copy wipes them in its turn
        return;
    }
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), std::size_t(bytes.size()));
}

}  // namespace

PairRecord::~PairRecord()
{
    wipe(hostPrivateKey);
}

Endpoint Endpoint::system()
{
    Endpoint e;
    const QByteArray override = qgetenv("KESTROVA_USBMUXD_SOCKET");
    if (!override.isEmpty()) e.path = QString::fromLocal8Bit(override);
    return e;
}

DeviceResult<PlistDict> request(ByteStream& stream, PlistDict message, std::uint32_t maxReply,
                                platform::PlistAccount* account)
{
    message.set(QStringLiteral("ClientVersionString"), productName);
    message.set(QStringLiteral("ProgName"), productName);
    auto payload = platform::writeXmlPropertyList(PlistValue(std::move(message)));
    if (!payload) return DeviceError(payload.error());
    if (std::uint64_t(payload.value().size()) + 16 > 0xFFFFFFFFull) return closedFailure();

    QByteArray packet(16, '\0');
    qToLittleEndian<quint32>(quint32(payload.value().size() + 16), packet.data());
    qToLittleEndian<quint32>(1, packet.data() + 4);
    qToLittleEndian<quint32>(8, packet.data() + 8);
    qToLittleEndian<quint32>(1, packet.data() + 12);
    packet += payload.value();
    if (auto failed = stream.write(packet)) return *failed;

    auto header = stream.read(16);
    if (!header) return header.error();
    const quint32 length = qFromLittleEndian<quint32>(header.value().constData());
    if (length < 16 || length > maxReply) return closedFailure();
    auto body = stream.read(qsizetype(length - 16));
    if (!body) return body.error();
    platform::PlistAccount own;
    platform::PlistAccount& cost = account ? *account : own;
    cost.deadline = stream.deadline();
    auto reply = decodeReply(body.value(), maxReply, cost);
    if (!reply) return reply.error();
    if (PlistDict* d = reply.value().dict()) return std::move(*d);
    return PlistDict{};
}

std::optional<Device> parseDevice(const PlistValue& entry)
{
    const PlistDict* d = entry.dict();
    if (!d) return std::nullopt;
    const auto id = d->int64(QStringLiteral("DeviceID"));
    const PlistDict* props = d->dict(QStringLiteral("Properties"));
    if (!id || !props) return std::nullopt;
    const QString* type = props->string(QStringLiteral("ConnectionType"));
    const QString* serial = props->string(QStringLiteral("SerialNumber"));
    if (!type || *type != QLatin1String("USB") || !serial) return std::nullopt;
    return Device{*id, *serial};
}

DeviceResult<QList<Device>> listDevices(const Endpoint& endpoint)
{
    auto socket = SocketStream::connect(endpoint.path, endpoint.timeout, endpoint.deadline);
    if (!socket) return socket.error();
    platform::PlistAccount cost;
    auto reply = request(*socket.value(), PlistDict{{"MessageType", "ListDevices"}}, maxDeviceListReply, &cost);
    socket.value()->close();
    // The list is asked for every two seconds: what a hostile one cost goes back to the system, as
    // after a read, instead of staying with the program as long as it runs.
    if (cost.spent >= listCostWorthReturning) platform::returnFreedMemorySoon();
    if (!reply) return reply.error();
    QList<Device> devices;
    if (const PlistValue* list = reply.value().find(QStringLiteral("DeviceList")); list && list->array())
        for (const PlistValue& entry : *list->array())
            if (auto device = parseDevice(entry)) devices.append(*device);
    return devices;
}

DeviceResult<PairRecord> readPairRecord(const QString& udid, const Endpoint& endpoint)
{
    auto socket = SocketStream::connect(endpoint.path, endpoint.timeout, endpoint.deadline);
    if (!socket) return socket.error();
    auto reply = request(*socket.value(), PlistDict{{"MessageType", "ReadPairRecord"}, {"PairRecordID", udid}});
    socket.value()->close();
    if (!reply) return reply.error();

    const Failure notPaired{Failure::Kind::notPaired};
    const QByteArray* data = reply.value().data(QStringLiteral("PairRecordData"));
    if (!data) return DeviceError(notPaired);
    platform::PlistAccount account;
    account.deadline = endpoint.deadline;
    auto parsed = decodeReply(*data, maxReplyLength, account);
    if (!parsed) return parsed.error();
    const PlistDict* d = parsed.value().dict();
    if (!d) return DeviceError(notPaired);
    const QString* hostID = d->string(QStringLiteral("HostID"));
    const QString* buid = d->string(QStringLiteral("SystemBUID"));
    const QByteArray* hostCert = d->data(QStringLiteral("HostCertificate"));
    const QByteArray* hostKey = d->data(QStringLiteral("HostPrivateKey"));
    const QByteArray* deviceCert = d->data(QStringLiteral("DeviceCertificate"));
    if (!hostID || !buid || !hostCert || !hostKey || !deviceCert) return DeviceError(notPaired);
    PairRecord record;
    record.hostID = *hostID;
    record.systemBUID = *buid;
    record.hostCertificate = *hostCert;
    record.hostPrivateKey = *hostKey;
    record.deviceCertificate = *deviceCert;
    return record;
}

DeviceResult<std::shared_ptr<SocketStream>> connect(std::int64_t deviceId, std::uint16_t port,
                                                    const Endpoint& endpoint)
{
    auto socket = SocketStream::connect(endpoint.path, endpoint.timeout, endpoint.deadline);
    if (!socket) return socket.error();
    // The daemon takes the port in network byte order read as a little-endian number.
    const std::int64_t swapped = ((port & 0xFF) << 8) | (port >> 8);
    auto reply = request(*socket.value(), PlistDict{{"MessageType", "Connect"}, {"DeviceID", deviceId},
                                                    {"PortNumber", swapped}});
    if (!reply) {
        socket.value()->close();
        return reply.error();
    }
    const std::optional<std::int64_t> number = reply.value().int64(QStringLiteral("Number"));
    if (number == 0) return std::move(socket).value();
    socket.value()->close();
    return DeviceError(Failure{Failure::Kind::refused, number.value_or(-1)});
}

}  // namespace iphone::USBMux

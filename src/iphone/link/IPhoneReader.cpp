#include "iphone/link/IPhoneReader.h"

#include "iphone/link/Plausible.h"
#include "iphone/link/TLSStream.h"
#include "platform/Graphemes.h"
#include "platform/Text.h"
#include "platform/plist/PropertyList.h"

#include <QtEndian>

namespace iphone::IPhoneReader {

using platform::PlistDict;
using platform::PlistValue;

QByteArray withoutXmlControlBytes(QByteArray reply)
{
    if (!reply.startsWith("<?xml")) return reply;
    // In place, so a reply is never held twice.
    char* bytes = reply.data();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < reply.size(); ++i) {
        const char c = bytes[i];
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') bytes[kept++] = c;
    }
    reply.truncate(kept);
    return reply;
}

DeviceResult<PlistDict> request(PlistDict message, ByteStream& stream, std::uint32_t maxReply, ReplyAccount* account)
{
    ReplyAccount own;
    ReplyAccount& cost = account ? *account : own;
    cost = ReplyAccount{};
    message.set(QStringLiteral("Label"), QStringLiteral("Kestrova"));
    auto payload = platform::writeXmlPropertyList(PlistValue(std::move(message)));
    if (!payload) return DeviceError(payload.error());
    if (std::uint64_t(payload.value().size()) > 0xFFFFFFFFull) return closedFailure();
    QByteArray packet(4, '\0');
    qToBigEndian<quint32>(quint32(payload.value().size()), packet.data());
    packet += payload.value();
    if (auto failed = stream.write(packet)) return *failed;

    auto header = stream.read(4);
    if (!header) return header.error();
    const quint32 length = qFromBigEndian<quint32>(header.value().constData());
    if (length < 1 || length > std::min(maxReply, maxReplyLength)) return closedFailure();
    auto body = stream.read(qsizetype(length));
    if (!body) return body.error();
    cost.bytesKept = body.value().size();
    cost.decoded.deadline = stream.deadline();
    auto reply = decodeReply(withoutXmlControlBytes(std::move(body).value()), maxReply, cost.decoded);
    if (!reply) return reply.error();
    if (PlistDict* d = reply.value().dict()) return std::move(*d);
    return PlistDict{};
}

DeviceResult<std::shared_ptr<ByteStream>> startService(const QString& name, ByteStream& lockdown,
                                                       const USBMux::Device& device,
                                                       const USBMux::PairRecord& record,
                                                       const USBMux::Endpoint& endpoint)
{
    auto reply = request(PlistDict{{"Request", "StartService"}, {"Service", name}}, lockdown);
    if (!reply) return reply.error();
    const PlistDict& r = reply.value();
    const std::optional<std::int64_t> port = r.int64(QStringLiteral("Port"));
    if (port && *port >= 1 && *port <= 65535) {
        auto socket = USBMux::connect(device.id, std::uint16_t(*port), endpoint);
        if (!socket) return socket.error();
        if (r.boolean(QStringLiteral("EnableServiceSSL")) != true) return std::shared_ptr<ByteStream>(socket.value());
        auto tls = TLSStream::create(socket.value(), record);
        if (!tls) {
            socket.value()->close();
            return tls.error();
        }
        return std::shared_ptr<ByteStream>(tls.value());
    }
    if (const QString* error = r.string(QStringLiteral("Error"))) {
        if (error->contains(QLatin1String("Password"))) return DeviceError(Failure{Failure::Kind::locked, {}});
        return DeviceError(unexpectedFailure(*error));
    }
    return DeviceError(Failure{Failure::Kind::unexpected, L("诊断服务没有响应")});
}

Failure unexpectedFailure(const QString& deviceError)
{
    return Failure{Failure::Kind::unexpected, platform::boundedLine(deviceError, maxErrorLength)};
}

std::optional<QString> shownText(const QString* text, qsizetype length)
{
    return text ? platform::shownLine(*text, length) : std::nullopt;
}

IPhoneReport newReport(const PlistDict& deviceValues, Date readAt)
{
    IPhoneReport report;
    // A type that shows nothing names no product, like one that is missing.
    if (auto type = shownText(deviceValues.string(QStringLiteral("ProductType")), 64)) report.productType = *type;
    report.productName = productNames().value(report.productType, report.productType);
    report.readAt = readAt;
    return report;
}

namespace {

std::optional<QString> string(const PlistDict& d, const char* key, qsizetype length)
{
    return shownText(d.string(QLatin1String(key)), length);
}

// Identifiers are 32-bit; anything else would print as a negative or endless code.
constexpr std::int64_t largestChipId = 0xFFFFFFFF;

}  // namespace

void applyDeviceValues(const PlistDict& values, IPhoneReport& report)
{
    report.iosVersion = string(values, "ProductVersion", 32);
    const QString* model = values.string(QStringLiteral("ModelNumber"));
    const QString* region = values.string(QStringLiteral("RegionInfo"));
    if (model && region) {
        const QString joined = platform::boundedLine(*model, 48) + platform::boundedLine(*region, 48);
        report.partNumber = shownText(&joined, 48);
    }
    if (const QString* state = values.string(QStringLiteral("ActivationState")))
        report.isActivated = *state == QLatin1String("Activated");
    else report.isActivated.reset();
    report.boardModel = string(values, "HardwareModel", 64);
    if (const auto chip = plausible::within(values.int64(QStringLiteral("ChipID")), 0, largestChipId))
        report.chipName = chipName(*chip);
    else report.chipName.reset();
    report.isProductionChip = values.boolean(QStringLiteral("ProductionSOC"));
    report.basebandVersion = string(values, "BasebandVersion", 64);

    const bool esim = values.boolean(QStringLiteral("SIM1IsEmbedded")) == true
        || values.boolean(QStringLiteral("SIM2IsEmbedded")) == true;
    const QString* trayStatus = values.string(QStringLiteral("SIMTrayStatus"));
    const QString tray = trayStatus ? *trayStatus : QString();
    if (tray == QLatin1String("kCTSIMSupportSIMTrayInsertedWithSIM")) report.simStatus = L("已插入 SIM 卡");
    else if (tray == QLatin1String("kCTSIMSupportSIMTrayInsertedNoSIM")) report.simStatus = L("卡托已插入，没有 SIM 卡");
    else if (tray == QLatin1String("kCTSIMSupportSIMTrayAbsent")) report.simStatus = esim ? L("使用 eSIM") : L("没有卡托");
    else if (esim) report.simStatus = L("使用 eSIM");
    else report.simStatus.reset();
}

QString chipName(std::int64_t chipId)
{
    const QString code = QLatin1Char('T') + QString::number(chipId, 16).toUpper();
    static const std::pair<std::int64_t, const char*> series[] = {
        {0x8010, "A10 Fusion"}, {0x8015, "A11 Bionic"}, {0x8020, "A12 Bionic"}, {0x8030, "A13 Bionic"},
        {0x8101, "A14 Bionic"}, {0x8110, "A15 Bionic"}, {0x8120, "A16 Bionic"}, {0x8130, "A17 Pro"},
    };
    for (const auto& [id, name] : series)
        if (id == chipId) return QString::fromUtf8(name) + L("（") + code + L("）");
    return code;
}

}  // namespace iphone::IPhoneReader

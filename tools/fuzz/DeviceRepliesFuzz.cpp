// libFuzzer target: what a device sends, through the read to the report, the snapshot and the archive.
// The input is cut into the replies of the daemon (device list), lockdown (device values), the
// diagnostics relay (battery, storage, cameras), the configuration service and AFC (two folder lists);
// each goes through the framing the program reads, whole or as the fuzzer wrote it.
#include "HostileText.h"
#include "MemoryStream.h"
#include "iphone/check/IPhoneCheckArchive.h"
#include "iphone/check/IPhoneCheckSnapshot.h"
#include "iphone/link/AFCClient.h"
#include "iphone/link/IPhoneReader.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>

using namespace iphone;
using platform::PlistDict;

namespace {

enum class Framing { usbmux, lockdown, afc };

// One reply: its body framed as the protocol has it, or the bytes as they came.
QByteArray reply(FuzzedDataProvider& in, Framing framing)
{
    const bool raw = in.ConsumeBool();
    const std::string body = in.ConsumeRandomLengthString(1 << 16);
    const QByteArray b = QByteArray::fromStdString(body);
    if (raw) return b;
    QByteArray header;
    switch (framing) {
    case Framing::usbmux:
        header.resize(16);
        qToLittleEndian<quint32>(quint32(b.size() + 16), header.data());
        qToLittleEndian<quint32>(1, header.data() + 4);
        qToLittleEndian<quint32>(8, header.data() + 8);
        qToLittleEndian<quint32>(1, header.data() + 12);
        break;
    case Framing::lockdown:
        header.resize(4);
        qToBigEndian<quint32>(quint32(b.size()), header.data());
        break;
    case Framing::afc:
        header = QByteArray("CFA6LPAA") + QByteArray(32, '\0');
        qToLittleEndian<quint64>(quint64(b.size() + 40), header.data() + 8);
        qToLittleEndian<quint64>(40, header.data() + 16);
        qToLittleEndian<quint64>(in.ConsumeIntegral<quint64>(), header.data() + 24);
        qToLittleEndian<quint64>(in.ConsumeBool() ? AFCClient::opData : in.ConsumeIntegral<quint64>(), header.data() + 32);
        break;
    }
    return header + b;
}

std::shared_ptr<fakeiphone::MemoryStream> stream(FuzzedDataProvider& in, Framing framing, int replies)
{
    auto s = std::make_shared<fakeiphone::MemoryStream>();
    for (int i = 0; i < replies; ++i) s->incoming += reply(in, framing);
    return s;
}

bool shownAsOneLine(const QString& text, qsizetype characters)
{
    if (text.size() > characters * 32) return false;
    return std::none_of(text.begin(), text.end(), fakeiphone::steersOrControls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const Date now{in.ConsumeFloatingPointInRange<double>(0, 4e9)};

    auto daemon = stream(in, Framing::usbmux, 1);
    if (auto list = USBMux::request(*daemon, PlistDict{{"MessageType", "ListDevices"}}, USBMux::maxDeviceListReply))
        if (const platform::PlistValue* devices = list.value().find(QStringLiteral("DeviceList")); devices && devices->array())
            for (const platform::PlistValue& entry : *devices->array()) (void)USBMux::parseDevice(entry);

    auto lockdown = stream(in, Framing::lockdown, 1);
    PlistDict values;
    IPhoneReader::ReplyAccount account;
    if (auto got = IPhoneReader::request(PlistDict{{"Request", "GetValue"}}, *lockdown, IPhoneReader::maxLockdownReply, &account))
        if (const PlistDict* v = got.value().dict(QStringLiteral("Value"))) values = *v;
    // Whatever the reply, it cost no more than its bounds.
    if (account.bytesKept > qsizetype(IPhoneReader::maxLockdownReply) || account.decoded.spent > account.decoded.budget
        || account.decoded.budget > platform::plistBudgetCap)
        std::abort();
    IPhoneReport report = IPhoneReader::newReport(values, now);
    IPhoneReader::applyDeviceValues(values, report);

    auto relay = stream(in, Framing::lockdown, 3);
    if (!IPhoneReader::readBattery(*relay, report) && !IPhoneReader::readStorage(*relay, report))
        if (auto cameras = IPhoneReader::readCameras(*relay)) report.cameras = cameras.value();

    auto configuration = stream(in, Framing::lockdown, 2);
    IPhoneReader::readConfiguration(*configuration, report);

    // The names counted as the read counts them, one at a time as each listing is split.
    AFCClient afc(stream(in, Framing::afc, 2));
    IPhoneReader::CrashLogTally tally(now);
    for (const char* folder : {"/", "/Retired"}) {
        AFCClient::Listing listing;
        (void)afc.forEachEntry(QString::fromLatin1(folder), [&](const QString& name) { tally.add(name); }, &listing);
        // Every name takes a byte and, but for the last, its zero.
        if (listing.bytesKept > AFCClient::maxListingBytes || listing.names > (listing.bytesKept + 1) / 2) std::abort();
    }
    report.crashLogs = tally.summary();

    // Whatever the device said, every text reaches the views as a short line without control or
    // direction characters.
    const std::pair<std::optional<QString>, qsizetype> texts[] = {
        {report.productType, 64}, {report.productName, 128}, {report.iosVersion, 32}, {report.partNumber, 48},
        {report.boardModel, 64}, {report.basebandVersion, 64}, {report.chargerName, 64}, {report.flashVendor, 64},
        {report.managingOrganization, 128}, {report.chipName, 64},
    };
    for (const auto& [text, characters] : texts)
        if (text && !shownAsOneLine(*text, characters)) std::abort();

    // The snapshot the user keeps, its rows, and the archive it is kept in: written, read back the same.
    const IPhoneCheckSnapshot snapshot = IPhoneCheckSnapshot::fromReport(report);
    for (IPhoneSnapshotField field : allSnapshotFields) (void)text(field, snapshot);
    if (auto json = snapshot.toJson()) {
        if (IPhoneCheckSnapshot::fromJson(*json) != snapshot) std::abort();
        const QList<IPhoneCheckArchiveRecord> list{{QUuid(QStringLiteral("{6F1C2A3B-4D5E-4F60-8A1B-2C3D4E5F6A7B}")), std::nullopt, snapshot}};
        if (auto bytes = IPhoneCheckArchive::encode(list)) {
            auto back = IPhoneCheckArchive::decode(*bytes);
            if (!back || *back != list) std::abort();
        }
    }
    return 0;
}

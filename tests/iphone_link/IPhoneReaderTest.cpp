/*
 * Tests the lockdown request path of IPhoneReader over in-memory streams, where each message is a
 * 4-byte big-endian length followed by a plist. The first group checks framing, reply length
 * bounds and the read deadline. It also checks the decoder's budget against hostile and honest
 * replies, using ReplyAccount to see how many bytes were kept and how much decoding was spent. The
 * rest check how device values fill an IPhoneReport, the SIM and chip naming rules, and how
 * startService turns lockdown refusals into ReaderFailure values against a fake usbmuxd.
 */
#include "BinaryPlistWriter.h"
#include "FakeUsbmuxd.h"
#include "HostileReplies.h"
#include "MemoryStream.h"
#include "TestEnvironment.h"
#include "iphone/link/IPhoneReader.h"
#include "platform/plist/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QtEndian>

using namespace std::chrono_literals;
using fakeiphone::MemoryStream;
using iphone::ReaderFailure;
using iphone::USBMuxFailure;
using platform::PlistDict;
using platform::PlistValue;
namespace IPhoneReader = iphone::IPhoneReader;

namespace {

// Prefixes the payload with its size in big-endian; for example, a 10-byte payload gets 00 00 00
// 0A.
QByteArray framed(const QByteArray& payload)
{
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), header.data());
    return header + payload;
}

QByteArray xmlReply(const PlistDict& d)
{
    return platform::writeXmlPropertyList(PlistValue(d)).value();
}

}  // namespace

TEST(LockdownRequest, FramesTheRequestAndFiltersControlBytesFromXmlReplies)
{
    MemoryStream stream;
    QByteArray xml = xmlReply(PlistDict{{"Value", "ab"}});
    // Puts the control bytes 0x01 and 0x1F and a tab inside the XML string; the reader drops the
    // first two and keeps the tab.
    xml.replace("ab", "a\x01\x1f" "b\t");
    stream.incoming = framed(xml);
    auto reply = IPhoneReader::request(PlistDict{{"Request", "GetValue"}}, stream);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(*reply.value().string("Value"), "ab\t");

    // The request's own header counts every byte after it.
    const quint32 sent = qFromBigEndian<quint32>(stream.outgoing.constData());
    EXPECT_EQ(sent, quint32(stream.outgoing.size() - 4));
    auto request = platform::parsePropertyList(stream.outgoing.mid(4), 1 << 20);
    ASSERT_TRUE(request.ok());
    // The reader adds its Label key to the request alongside the caller's keys.
    EXPECT_EQ(*request.value().dict()->string("Label"), "Kestrova");
    EXPECT_EQ(*request.value().dict()->string("Request"), "GetValue");

    // A binary reply is read as it came: its control bytes stay.
    stream.incoming = framed(fakeiphone::writeBinaryPlist(PlistValue(PlistDict{{"Value", "a\x01z"}})));
    reply = IPhoneReader::request(PlistDict{}, stream);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(*reply.value().string("Value"), "a\x01z");

    // Not a dictionary: every value is missing.
    stream.incoming = framed(platform::writeXmlPropertyList(PlistValue(platform::PlistArray{})).value());
    // A reply that decodes to an array is not an error; the caller gets an empty dictionary.
    reply = IPhoneReader::request(PlistDict{}, stream);
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply.value().isEmpty());
}

TEST(LockdownRequest, ReplyLengthBounds)
{
    // 0, 64 MiB (67,108,864) and the largest 32-bit value are each refused as a closed stream by
    // length alone, even though 64 bytes follow each header.
    for (quint32 length : {0u, 67'108'864u, 0xFFFFFFFFu}) {
        MemoryStream stream;
        stream.incoming = QByteArray(4, '\0');
        qToBigEndian<quint32>(length, stream.incoming.data());
        stream.incoming += QByteArray(64, 'x');
        auto reply = IPhoneReader::request(PlistDict{}, stream);
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(std::get<USBMuxFailure>(reply.error()).kind, USBMuxFailure::Kind::closed) << length;
    }
    MemoryStream garbage;
    garbage.incoming = framed("not a plist");
    // Bytes that frame correctly but do not parse give a plist error rather than a transport
    // failure.
    EXPECT_TRUE(std::holds_alternative<platform::PlistError>(IPhoneReader::request(PlistDict{}, garbage).error()));
}

// Replies shaped to cost hundreds of megabytes: refused by their length before they are read, and,
// read whole under the framing's own limit, refused by the decoder within its budget.
TEST(LockdownRequest, HostileRepliesCostNoMoreThanTheirBudget)
{
    namespace hostile = fakeiphone::hostile;
    const std::pair<const char*, QByteArray (*)()> rows[] = {
        {"SharedData17MB", hostile::sharedData},
        {"SharedInteger16M", hostile::sharedInteger},
        {"TrueList63MB", hostile::trueList},
        {"MillionKeys", hostile::millionKeys},
        {"RelayReferences2M", hostile::relayReferences},
        {"RelayIntegers2M", hostile::relayIntegers},
        {"RelaySharedList", hostile::relaySharedList},
    };
    for (const auto& [name, make] : rows) {
        const QByteArray reply = make();
        // Each reply is tried under the lockdown, relay and overall limits. One longer than the
        // limit is refused before any byte is kept; one that fits is read whole and then stopped
        // by the decoder as tooLarge.
        for (std::uint32_t bound : {IPhoneReader::maxLockdownReply, IPhoneReader::maxRelayReply, IPhoneReader::maxReplyLength}) {
            SCOPED_TRACE(std::string(name) + " under " + std::to_string(bound));
            MemoryStream stream;
            stream.incoming = framed(reply);
            IPhoneReader::ReplyAccount account;
            const auto got = IPhoneReader::request(PlistDict{{"Request", "StartSession"}}, stream, bound, &account);
            ASSERT_FALSE(got.ok());
            // On every path, bytes kept stay within the limit, decoding stays within its budget,
            // and that budget stays within plistBudgetCap.
            EXPECT_LE(account.bytesKept, qsizetype(bound));
            EXPECT_LE(account.decoded.spent, account.decoded.budget);
            EXPECT_LE(account.decoded.budget, platform::plistBudgetCap);
            if (std::uint32_t(reply.size()) > bound) {
                EXPECT_EQ(std::get<USBMuxFailure>(got.error()).kind, USBMuxFailure::Kind::closed);
                EXPECT_EQ(account.bytesKept, 0);
            } else {
                EXPECT_EQ(std::get<platform::PlistError>(got.error()).reason, platform::PlistError::Reason::tooLarge);
                EXPECT_EQ(account.bytesKept, reply.size());
            }
        }
    }
}

// A battery entry the size of a real one, with its charge history, reads in either form within its
// budget.
TEST(LockdownRequest, HonestRelayRepliesRead)
{
    PlistDict battery{{"CycleCount", 321}, {"CurrentCapacity", 87}, {"Serial", "F5D1234567890ABCD"}};
    PlistDict data{{"DesignCapacity", 2815}, {"NominalChargeCapacity", 2500}, {"ChemID", 31017}};
    // Six histories of 300 samples each plus 60 lifetime counters make the XML form over 40,000
    // bytes, a size the relay limit and budget must allow.
    for (const char* history : {"DailyMaxSoc", "DailyMinSoc", "CellVoltage", "WeightedRa", "Qmax", "TemperatureSamples"}) {
        platform::PlistArray samples;
        for (int i = 0; i < 300; ++i) samples.push_back(PlistValue(1000 + i * 7));
        data.set(QLatin1String(history), samples);
    }
    PlistDict lifetime;
    for (int i = 0; i < 60; ++i) lifetime.set(QStringLiteral("LifetimeCounter%1").arg(i), i * 1000);
    data.set("LifetimeData", lifetime);
    battery.set("BatteryData", data);
    const PlistDict reply{{"Status", "Success"}, {"Diagnostics", PlistDict{{"IORegistry", battery}}}};
    for (const QByteArray& payload : {xmlReply(reply), fakeiphone::writeBinaryPlist(PlistValue(reply))}) {
        MemoryStream stream;
        stream.incoming = framed(payload);
        IPhoneReader::ReplyAccount account;
        const auto got = IPhoneReader::request(PlistDict{{"Request", "IORegistry"}}, stream, IPhoneReader::maxRelayReply, &account);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(got.value(), reply);
        // The whole payload is kept and decodes to exactly the dictionary sent.
        EXPECT_EQ(account.bytesKept, payload.size());
        EXPECT_LE(account.decoded.spent, account.decoded.budget);
    }
    EXPECT_GT(xmlReply(reply).size(), 40'000);
}

// Decoding stops at the read's deadline as the transfers do, and the read ends as with a stalled device.
TEST(LockdownRequest, DecodingEndsAtTheDeadline)
{
    QByteArray list = "<plist><array>";
    for (int i = 0; i < 20000; ++i) list += "<true/>";
    list += "</array></plist>";
    for (bool late : {false, true}) {
        MemoryStream stream;
        stream.incoming = framed(list);
        // A deadline already a second in the past ends decoding of the 20,000-element list, and
        // the failure reads as a closed stream; without it the same list decodes.
        if (late) stream.until = std::chrono::steady_clock::now() - 1s;
        const auto got = IPhoneReader::request(PlistDict{}, stream);
        EXPECT_EQ(got.ok(), !late);
        if (late) {
            EXPECT_EQ(std::get<USBMuxFailure>(got.error()).kind, USBMuxFailure::Kind::closed);
        }
    }
}

TEST(DeviceValues, ReportFields)
{
    const PlistDict values{{"ProductType", "iPhone15,2"},     {"ProductVersion", "17.5"},
                           {"ModelNumber", "MQ0G3"},          {"RegionInfo", "CH/A"},
                           {"ActivationState", "Activated"},  {"HardwareModel", "D73AP"},
                           {"ChipID", 0x8120},                {"ProductionSOC", true},
                           {"BasebandVersion", "1.00.03"},    {"SIMTrayStatus", "kCTSIMSupportSIMTrayInsertedWithSIM"}};
    // newReport sets the product name from ProductType and stamps the read time; applyDeviceValues
    // fills the other fields.
    iphone::IPhoneReport report = IPhoneReader::newReport(values, Date{100});
    IPhoneReader::applyDeviceValues(values, report);
    EXPECT_EQ(report.productName, "iPhone 14 Pro");
    EXPECT_EQ(report.iosVersion, "17.5");
    // The part number is ModelNumber followed by RegionInfo: "MQ0G3" plus "CH/A".
    EXPECT_EQ(report.partNumber, "MQ0G3CH/A");
    EXPECT_EQ(report.isActivated, true);
    EXPECT_EQ(report.boardModel, "D73AP");
    // ChipID 0x8120 is named through the chip table, with T8120 in the name.
    EXPECT_EQ(report.chipName, QString::fromUtf8("A16 Bionic（T8120）"));
    EXPECT_EQ(report.isProductionChip, true);
    EXPECT_EQ(report.basebandVersion, "1.00.03");
    EXPECT_EQ(report.simStatus, QString::fromUtf8("已插入 SIM 卡"));
    EXPECT_EQ(report.readAt, Date{100});

    // Missing or mistyped values stay empty.
    const PlistDict sparse{{"ModelNumber", "MQ0G3"}, {"ActivationState", "Unactivated"}, {"ChipID", "0x8120"},
                           {"ProductionSOC", 1}, {"BasebandVersion", ""},
                           {"ProductVersion", QString::fromUtf8("\u202E\u200B\u2066")}, {"HardwareModel", " "}};
    // Each of these is treated as absent: a string ChipID, an integer ProductionSOC, an empty
    // baseband, a version made only of invisible formatting characters and a blank board model.
    // Without ProductType the type and name fall back to "iPhone", and without RegionInfo there is
    // no part number.
    iphone::IPhoneReport bare = IPhoneReader::newReport(sparse, Date{0});
    IPhoneReader::applyDeviceValues(sparse, bare);
    EXPECT_EQ(bare.productType, "iPhone");
    EXPECT_EQ(bare.productName, "iPhone");
    EXPECT_EQ(bare.partNumber, std::nullopt);
    EXPECT_EQ(bare.isActivated, false);
    EXPECT_EQ(bare.chipName, std::nullopt);
    EXPECT_EQ(bare.isProductionChip, std::nullopt);
    EXPECT_EQ(bare.basebandVersion, std::nullopt);
    EXPECT_EQ(bare.simStatus, std::nullopt);
    EXPECT_EQ(bare.iosVersion, std::nullopt);
    EXPECT_EQ(bare.boardModel, std::nullopt);
}

TEST(DeviceValues, SimRule)
{
    struct Row {
        const char* tray;  // nullptr: missing
        bool sim1, sim2;
        const char* expected;  // nullptr: empty
    };
    // An inserted tray decides the sentence even with SIM1 embedded. Otherwise an embedded SIM1 or
    // SIM2 means eSIM, and an absent tray with neither means no tray. With no tray status and no
    // embedded SIM, the field stays empty.
    const Row rows[] = {
        {"kCTSIMSupportSIMTrayInsertedWithSIM", true, false, "已插入 SIM 卡"},
        {"kCTSIMSupportSIMTrayInsertedNoSIM", false, false, "卡托已插入，没有 SIM 卡"},
        {"kCTSIMSupportSIMTrayAbsent", false, true, "使用 eSIM"},
        {"kCTSIMSupportSIMTrayAbsent", false, false, "没有卡托"},
        {"kCTSIMSupportSIMTraySomethingNew", true, false, "使用 eSIM"},
        {nullptr, false, true, "使用 eSIM"},
        {nullptr, false, false, nullptr},
    };
    for (const Row& row : rows) {
        PlistDict values{{"SIM1IsEmbedded", row.sim1}, {"SIM2IsEmbedded", row.sim2}};
        if (row.tray) values.set("SIMTrayStatus", row.tray);
        iphone::IPhoneReport report;
        IPhoneReader::applyDeviceValues(values, report);
        const std::optional<QString> expected =
            row.expected ? std::optional<QString>(QString::fromUtf8(row.expected)) : std::nullopt;
        EXPECT_EQ(report.simStatus, expected) << (row.tray ? row.tray : "(none)") << row.sim1 << row.sim2;
    }
}

TEST(DeviceValues, ChipAndProductNames)
{
    EXPECT_EQ(IPhoneReader::chipName(0x8030), QString::fromUtf8("A13 Bionic（T8030）"));
    EXPECT_EQ(IPhoneReader::chipName(0x8130), QString::fromUtf8("A17 Pro（T8130）"));
    // Unknown chips fall back to T plus the id in uppercase hex; for example, 0xabc gives "TABC".
    EXPECT_EQ(IPhoneReader::chipName(0x8140), "T8140");
    EXPECT_EQ(IPhoneReader::chipName(0xabc), "TABC");
    const auto& names = IPhoneReader::productNames();
    EXPECT_EQ(names.size(), 116);
    EXPECT_EQ(names.value("iPhone11,8"), QString::fromUtf8("iPhone X\u0280"));
    EXPECT_EQ(names.value("Watch6,12"), "Apple Watch SE (40mm) (2nd generation)");
    EXPECT_EQ(names.value("iPad16,2"), "iPad mini (A17 Pro)");
    EXPECT_EQ(names.value("iPhone19,4"), "iPhone Duo");
    // A product type missing from the 116-entry table is shown as the raw identifier.
    EXPECT_EQ(IPhoneReader::newReport(PlistDict{{"ProductType", "iPhone99,1"}}, Date{}).productName, "iPhone99,1");
}

TEST(StartService, RefusalsAndTheDevicesOwnErrors)
{
    const QString folder = testenv::testPath("");
    ASSERT_TRUE(QDir().mkpath(folder));
    fakeiphone::FakeUsbmuxd mux(folder);
    std::atomic<int> port{-1};
    mux.setPortHandler([&](int, std::uint16_t p) { port = p; });
    const iphone::USBMux::Endpoint endpoint{mux.socketPath(), 300ms, {}};
    const iphone::USBMux::Device device{7, "UDID"};
    const iphone::USBMux::PairRecord record;

    struct Row {
        PlistDict reply;
        std::optional<ReaderFailure> failure;
    };
    // Ports 0 and 70000 lie outside 1 to 65535 and read as an unanswered service, and
    // PasswordProtected means a locked screen. Any other Error is passed on as its own text. A
    // valid port with SSL off connects through usbmuxd to device 7.
    const Row rows[] = {
        {PlistDict{{"Port", 0}}, ReaderFailure{ReaderFailure::Kind::unexpected, QString::fromUtf8("诊断服务没有响应")}},
        {PlistDict{{"Port", 70000}}, ReaderFailure{ReaderFailure::Kind::unexpected, QString::fromUtf8("诊断服务没有响应")}},
        {PlistDict{{"Error", "PasswordProtected"}}, ReaderFailure{ReaderFailure::Kind::locked, {}}},
        {PlistDict{{"Error", "InvalidService"}}, ReaderFailure{ReaderFailure::Kind::unexpected, "InvalidService"}},
        {PlistDict{{"Port", 49152}, {"EnableServiceSSL", false}}, std::nullopt},
    };
    for (const Row& row : rows) {
        MemoryStream lockdown;
        lockdown.incoming = framed(xmlReply(row.reply));
        auto service = IPhoneReader::startService("com.apple.mobile.diagnostics_relay", lockdown, device, record, endpoint);
        if (row.failure) {
            ASSERT_FALSE(service.ok());
            EXPECT_EQ(std::get<ReaderFailure>(service.error()), *row.failure);
        } else {
            ASSERT_TRUE(service.ok());
            EXPECT_EQ(mux.requests().back().int64("DeviceID"), 7);
        }
        auto sent = platform::parsePropertyList(lockdown.outgoing.mid(4), 1 << 20);
        // Refused or not, the request sent over lockdown names the service.
        EXPECT_EQ(*sent.value().dict()->string("Service"), "com.apple.mobile.diagnostics_relay");
    }
    // The locked failure carries no text of its own; sentence supplies it, the same one the
    // inspector scripts expect to be shown.
    EXPECT_EQ(iphone::sentence(ReaderFailure{ReaderFailure::Kind::locked, {}}), QString::fromUtf8("iPhone 锁着屏，请解锁后再试"));
}

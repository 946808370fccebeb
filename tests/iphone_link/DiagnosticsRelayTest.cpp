/*
 * Checks the battery, storage and camera readers against a fake diagnostics relay. The relay
 * parses each framed request, looks up its EntryClass in a table and queues a length-prefixed XML
 * reply for the reader's next reads. Each reader is driven through the relay with its read
 * function and, where a bare dictionary is enough, directly with its apply function. The tests pin
 * which report fields get filled, which stay empty on missing or mistyped values, and which
 * classes are asked for in what order.
 */
#include "MemoryStream.h"
#include "iphone/link/IPhoneReader.h"
#include "platform/plist/PropertyList.h"
#include "readings/ModelTables.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <map>

using iphone::CameraModule;
using iphone::IPhoneReport;
using platform::PlistDict;
using platform::PlistValue;
namespace IPhoneReader = iphone::IPhoneReader;

namespace {

// A relay that answers each IORegistry request from a table of entries by class and records the
// classes asked for; a class missing from the table gets a reply without an entry.
class FakeRelay final : public iphone::ByteStream {
public:
    // Keyed by the request's EntryClass; the dictionary found is sent back under Diagnostics, then
    // IORegistry.
    std::map<QString, PlistDict> entries;
    QStringList asked;
    // When set, each write fails at once with a closed failure, before anything is parsed or
    // queued.
    bool broken = false;

    std::optional<iphone::DeviceError> write(const QByteArray& bytes) override
    {
        if (broken) return iphone::closedFailure();
        // mid(4) drops the 4-byte length header in front of the reader's plist; value() and the
        // dereference below assume a well-formed request that names an EntryClass.
        const auto request = platform::parsePropertyList(bytes.mid(4), 1 << 20).value();
        const QString entryClass = *request.dict()->string("EntryClass");
        asked << entryClass;
        // Success is reported even for an unknown class; only the Diagnostics key is left out
        // then.
        PlistDict reply{{"Status", "Success"}};
        if (auto it = entries.find(entryClass); it != entries.end())
            reply.set("Diagnostics", PlistDict{{"IORegistry", it->second}});
        const QByteArray xml = platform::writeXmlPropertyList(PlistValue(reply)).value();
        QByteArray header(4, '\0');
        // Big-endian length prefix: for example, a 300-byte reply gets the header bytes 00 00 01
        // 2C.
        qToBigEndian<quint32>(quint32(xml.size()), header.data());
        pending += header + xml;
        return std::nullopt;
    }
    iphone::DeviceResult<QByteArray> read(qsizetype count) override
    {
        // A read asking for more than is queued fails as a closed stream, as a dropped connection
        // would.
        if (pending.size() < count) return iphone::closedFailure();
        QByteArray out = pending.left(count);
        pending.remove(0, count);
        return out;
    }
    void close() override {}

private:
    QByteArray pending;
};

}  // namespace

TEST(DiagnosticsRelay, Battery)
{
    FakeRelay relay;
    relay.entries["AppleSmartBattery"] = PlistDict{
        {"CycleCount", 412}, {"DesignCapacity", 3000}, {"CurrentCapacity", 87}, {"IsCharging", true},
        {"ExternalConnected", true}, {"AdapterDetails", PlistDict{{"Watts", 20}, {"Description", "pd charger"}}},
        {"Voltage", 4200}, {"InstantAmperage", -500},
        {"BatteryData", PlistDict{{"DesignCapacity", 3279}, {"AppleRawMaxCapacity", 2900}}}};
    IPhoneReport report;
    EXPECT_FALSE(IPhoneReader::readBattery(relay, report).has_value());
    EXPECT_EQ(report.cycleCount, 412);
    // The BatteryData design capacity (3279) wins over the top-level one (3000), and the full
    // charge comes from AppleRawMaxCapacity.
    EXPECT_EQ(report.designCapacity, 3279);
    EXPECT_EQ(report.fullChargeCapacity, 2900);
    EXPECT_EQ(report.batteryLevel, 87);
    EXPECT_EQ(report.isCharging, true);
    EXPECT_EQ(report.chargerWatts, 20);
    EXPECT_EQ(report.chargerName, "pd charger");
    // Millivolts become volts, so 4200 gives 4.2; power is volts times amps, so 4.2 × -0.5 A gives
    // -2.1 W.
    EXPECT_EQ(report.voltage, 4.2);
    EXPECT_EQ(report.batteryPower, -2.1);
    EXPECT_EQ(relay.asked, QStringList{"AppleSmartBattery"});

    // No BatteryData, charger not connected, no current.
    IPhoneReport other;
    // With ExternalConnected false, the charger fields stay empty even though AdapterDetails is
    // present; without InstantAmperage there is no power.
    IPhoneReader::applyBattery(PlistDict{{"DesignCapacity", 3000}, {"ExternalConnected", false},
                                         {"AdapterDetails", PlistDict{{"Watts", 20}, {"Name", "x"}}},
                                         {"Voltage", 3800}},
                               other);
    EXPECT_EQ(other.designCapacity, 3000);
    EXPECT_EQ(other.fullChargeCapacity, std::nullopt);
    EXPECT_EQ(other.chargerWatts, std::nullopt);
    EXPECT_EQ(other.chargerName, std::nullopt);
    EXPECT_EQ(other.voltage, 3.8);
    EXPECT_EQ(other.batteryPower, std::nullopt);

    FakeRelay empty;
    IPhoneReport untouched;
    // A relay with no entry still answers Success, so the read reports no error and leaves every
    // field at its default.
    EXPECT_FALSE(IPhoneReader::readBattery(empty, untouched).has_value());
    EXPECT_EQ(untouched, IPhoneReport{});
}

TEST(DiagnosticsRelay, Storage)
{
    struct Row {
        PlistDict characteristics;
        std::optional<QString> vendor, cellType;
        std::optional<std::int64_t> capacity;
    };
    // Vendor names are trimmed of spaces and tabs and dropped when blank; 5 bits per cell gives no
    // cell type, and a cell count sent as a string is ignored like a missing one.
    const Row rows[] = {
        {PlistDict{{"vendor-name", " \tSomeNewVendor\t "}, {"default-bits-per-cell", 3}, {"capacity", 128000000000}},
         "SomeNewVendor", cellTypeName(3), 128000000000},
        {PlistDict{{"vendor-name", "   "}, {"default-bits-per-cell", 5}}, std::nullopt, std::nullopt, std::nullopt},
        {PlistDict{{"default-bits-per-cell", "3"}}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        FakeRelay relay;
        relay.entries["IONVMeController"] = PlistDict{{"Controller Characteristics", row.characteristics}};
        IPhoneReport report;
        EXPECT_FALSE(IPhoneReader::readStorage(relay, report).has_value());
        EXPECT_EQ(report.flashVendor, row.vendor);
        EXPECT_EQ(report.flashCellType, row.cellType);
        EXPECT_EQ(report.flashCapacity, row.capacity);
    }
    IPhoneReport known;
    // A vendor string the table knows is reported as flashVendorName maps it, not as it was sent.
    IPhoneReader::applyStorage(PlistDict{{"Controller Characteristics", PlistDict{{"vendor-name", "SANDISK"}}}}, known);
    EXPECT_EQ(known.flashVendor, flashVendorName("SANDISK"));
}

TEST(DiagnosticsRelay, CamerasFromTheFirstEntryThatAnswers)
{
    FakeRelay relay;
    relay.entries["AppleH13CamIn"] = PlistDict{
        {"BackCameraExpected", true},        {"BackCameraModuleSerialNumString", "ABC123"},
        {"BackTeleCameraExpected", false},   {"BackTeleCameraModuleSerialNumString", "T1"},
        {"FrontCameraExpected", true},       {"FrontCameraModuleSerialNumString", " \t "},
        {"FrontIRCameraExpected", true},
    };
    relay.entries["AppleH9CamIn"] = PlistDict{{"BackCameraExpected", true}, {"BackCameraModuleSerialNumString", "old"}};
    // Classes are tried in a fixed order until one answers; AppleH13CamIn is the eighth asked, so
    // the AppleH9CamIn entry is never reached.
    auto cameras = IPhoneReader::readCameras(relay);
    ASSERT_TRUE(cameras.ok());
    // Only modules whose Expected flag is true appear. The flag is true for the back camera, which
    // has a serial, and false for the front one, whose serial is blank; the front IR camera is not
    // listed.
    EXPECT_EQ(cameras.value(), (QList<CameraModule>{{QString::fromUtf8("后置主摄"), true},
                                                    {QString::fromUtf8("前置摄像头"), false}}));
    EXPECT_EQ(relay.asked.size(), 8);
    EXPECT_EQ(relay.asked.first(), "AppleH20CamIn");
    EXPECT_EQ(relay.asked.last(), "AppleH13CamIn");

    FakeRelay none;
    auto empty = IPhoneReader::readCameras(none);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().isEmpty());
    // With nothing answering, all twelve classes are asked and the result is an empty list, not a
    // failure.
    EXPECT_EQ(none.asked.size(), 12);

    FakeRelay broken;
    broken.broken = true;
    // A failed write ends the probe with an error.
    EXPECT_FALSE(IPhoneReader::readCameras(broken).ok());
}

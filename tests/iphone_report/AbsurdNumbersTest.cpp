#include "iphone/check/IPhoneReportPDF.h"
#include "iphone/link/IPhoneReader.h"
#include "ui/iphone/IPhoneReportContentModel.h"

#include <QJsonObject>
#include <gtest/gtest.h>
#include <functional>
#include <limits>

using namespace iphone;
using platform::PlistDict;

namespace {

constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int32Least = std::numeric_limits<std::int32_t>::min();

PlistDict healthyBattery()
{
    return PlistDict{
        {"CycleCount", 321},
        {"CurrentCapacity", 87},
        {"ExternalConnected", true},
        {"AdapterDetails", PlistDict{{"Watts", 20}, {"Name", "20W USB-C"}}},
        {"Voltage", 4200},
        {"InstantAmperage", -500},
        {"BatteryData", PlistDict{{"DesignCapacity", 2815}, {"NominalChargeCapacity", 2500}}},
    };
}

PlistDict healthyStorage(PlistDict characteristics = {})
{
    PlistDict c{{"vendor-name", "Toshiba"}, {"default-bits-per-cell", 3}, {"capacity", 128000000000LL}};
    for (const auto& [key, value] : characteristics) c.set(key, value);
    return PlistDict{{"Controller Characteristics", c}};
}

PlistDict withBatteryData(const char* key, std::int64_t value)
{
    PlistDict battery = healthyBattery();
    PlistDict data = *battery.dict(QStringLiteral("BatteryData"));
    data.set(QLatin1String(key), value);
    battery.set(QStringLiteral("BatteryData"), data);
    return battery;
}

PlistDict withCapacities(std::int64_t design, std::int64_t full)
{
    PlistDict battery = healthyBattery();
    battery.set(QStringLiteral("BatteryData"), PlistDict{{"DesignCapacity", design}, {"NominalChargeCapacity", full}});
    return battery;
}

PlistDict withBattery(const char* key, std::int64_t value)
{
    PlistDict battery = healthyBattery();
    battery.set(QLatin1String(key), value);
    return battery;
}

PlistDict withWatts(std::int64_t watts)
{
    PlistDict battery = healthyBattery();
    battery.set(QStringLiteral("AdapterDetails"), PlistDict{{"Watts", watts}, {"Name", "20W USB-C"}});
    return battery;
}

struct Absurd {
    const char* name;
    PlistDict battery;
    PlistDict storage;
    PlistDict deviceValues;
    std::function<bool(const IPhoneReport&)> unread;  // the reading that must read as not read
    std::vector<const char*> pdfRows;                   // rows of the printed report that must say "未读取"
    std::vector<const char*> snapshotKeys;              // keys the archived snapshot must leave out
    std::vector<const char*> neverShown;                // what the device sent, which no text may hold
};

IPhoneReport readFrom(const Absurd& c)
{
    IPhoneReport report = IPhoneReader::newReport(PlistDict{{"ProductType", "iPhone13,2"}}, Date::fromUnix(1728271200));
    IPhoneReader::applyDeviceValues(c.deviceValues, report);
    IPhoneReader::applyBattery(c.battery, report);
    IPhoneReader::applyStorage(c.storage, report);
    return report;
}

}  // namespace

// A relay that reports nonsense must not have it shown, archived or printed: each value reads as not read.
TEST(AbsurdDeviceNumbers, ReadAsNotReadInTheViewThePrintAndTheArchive)
{
    const PlistDict battery = healthyBattery();
    const PlistDict storage = healthyStorage();
    const Absurd cases[] = {
        {"charge level of the smallest 32-bit number", withBattery("CurrentCapacity", int32Least), storage, {},
         [](const IPhoneReport& r) { return !r.batteryLevel; }, {}, {}, {"-2147483648"}},
        {"charge level above 100", withBattery("CurrentCapacity", 250), storage, {},
         [](const IPhoneReport& r) { return !r.batteryLevel; }, {}, {}, {"250%"}},
        {"negative design capacity", withBatteryData("DesignCapacity", -1), storage, {},
         [](const IPhoneReport& r) { return !r.designCapacity; }, {"设计容量", "电池健康度（当前满电容量 ÷ 设计容量）"},
         {"designCapacity", "batteryHealth"}, {"-1 mAh"}},
        {"negative full charge", withBatteryData("NominalChargeCapacity", -1), storage, {},
         [](const IPhoneReport& r) { return !r.fullChargeCapacity; },
         {"当前满电容量", "电池健康度（当前满电容量 ÷ 设计容量）"}, {"fullChargeCapacity", "batteryHealth"}, {"-1 mAh", "-0%"}},
        {"full charge 100,000 times the design", withCapacities(1, 100'000), storage, {},
         [](const IPhoneReport& r) { return !ui::iphonecheck::reportContent(r, false).battery.health; },
         {"电池健康度（当前满电容量 ÷ 设计容量）"}, {"batteryHealth"}, {"10000000%"}},
        {"full charge just over twice the design", withCapacities(1000, 2001), storage, {},
         [](const IPhoneReport& r) { return !ui::iphonecheck::reportContent(r, false).battery.health; },
         {"电池健康度（当前满电容量 ÷ 设计容量）"}, {"batteryHealth"}, {"200%"}},
        {"a billion mAh", withBatteryData("DesignCapacity", 1'000'000'000), storage, {},
         [](const IPhoneReport& r) { return !r.designCapacity; }, {"设计容量"}, {"designCapacity"}, {"1000000000"}},
        {"the largest cycle count", withBattery("CycleCount", most), storage, {},
         [](const IPhoneReport& r) { return !r.cycleCount; }, {"循环次数"}, {"cycleCount"}, {"9223372036854775807"}},
        {"negative cycles", withBattery("CycleCount", -3), storage, {},
         [](const IPhoneReport& r) { return !r.cycleCount; }, {"循环次数"}, {"cycleCount"}, {"-3 次"}},
        {"negative flash capacity", battery, healthyStorage(PlistDict{{"capacity", least}}), {},
         [](const IPhoneReport& r) { return !r.flashCapacity; }, {"容量"}, {"storageCapacity"}, {"PB", "-9"}},
        {"an exabyte of flash", battery, healthyStorage(PlistDict{{"capacity", most}}), {},
         [](const IPhoneReport& r) { return !r.flashCapacity; }, {"容量"}, {"storageCapacity"}, {"EB", "PB"}},
        {"negative voltage", withBattery("Voltage", -5000), storage, {},
         [](const IPhoneReport& r) { return !r.voltage && !r.batteryPower; }, {}, {}, {"-5.00 V"}},
        {"the smallest current", withBattery("InstantAmperage", least), storage, {},
         [](const IPhoneReport& r) { return !r.batteryPower && r.voltage; }, {}, {}, {"e+"}},
        {"negative charger watts", withWatts(-20), storage, {},
         [](const IPhoneReport& r) { return !r.chargerWatts; }, {}, {}, {"-20 W"}},
        {"negative chip identifier", battery, storage, PlistDict{{"ChipID", -1}},
         [](const IPhoneReport& r) { return !r.chipName; }, {}, {}, {"T-1", "TFFFFFFFFFFFFFFFF"}},
    };
    for (const Absurd& c : cases) {
        SCOPED_TRACE(c.name);
        const IPhoneReport report = readFrom(c);
        EXPECT_TRUE(c.unread(report));

        const QStringList shown = ui::iphonecheck::reportContent(report, false).texts();
        const IPhoneCheckSnapshot snapshot = IPhoneCheckSnapshot::fromReport(report);
        const QJsonObject archived = snapshot.toJson().value();
        QStringList printed;
        for (const platform::TextParagraph& p : IPhoneReportPDF::attributedText(IPhoneReportPDF::Request::single(snapshot)).paragraphs)
            printed << p.text;

        for (const char* row : c.pdfRows)
            EXPECT_TRUE(printed.contains(QString::fromUtf8(row) + QStringLiteral("  ·  未读取"))) << row;
        for (const char* key : c.snapshotKeys) EXPECT_FALSE(archived.contains(QLatin1String(key))) << key;
        for (const char* text : c.neverShown) {
            for (const QString& t : shown) EXPECT_FALSE(t.contains(QString::fromUtf8(text))) << t.toStdString();
            for (const QString& t : printed) EXPECT_FALSE(t.contains(QString::fromUtf8(text))) << t.toStdString();
        }
    }
}

// The ends of each range are honest readings and stay.
TEST(AbsurdDeviceNumbers, TheEdgesOfEachRangeStay)
{
    IPhoneReport report = IPhoneReader::newReport({}, Date{});
    IPhoneReader::applyBattery(PlistDict{{"CycleCount", 0}, {"CurrentCapacity", 100}, {"Voltage", 0},
                                         {"InstantAmperage", 0}, {"DesignCapacity", 0},
                                         {"BatteryData", PlistDict{{"AppleRawMaxCapacity", 0}}}},
                               report);
    IPhoneReader::applyStorage(healthyStorage(PlistDict{{"capacity", 0}}), report);
    EXPECT_EQ(report.cycleCount, 0);
    EXPECT_EQ(report.batteryLevel, 100);
    EXPECT_EQ(report.voltage, 0.0);
    EXPECT_EQ(report.batteryPower, 0.0);
    EXPECT_EQ(report.designCapacity, 0);
    EXPECT_EQ(report.fullChargeCapacity, 0);
    EXPECT_EQ(report.flashCapacity, 0);

    IPhoneReport twice = IPhoneReader::newReport({}, Date{});
    IPhoneReader::applyBattery(withCapacities(1000, 2000), twice);
    const auto health = ui::iphonecheck::reportContent(twice, false).battery.health;
    ASSERT_TRUE(health);
    EXPECT_EQ(health->value, "200%");
    EXPECT_EQ(IPhoneCheckSnapshot::fromReport(twice).batteryHealth, 2.0);
}

// A product type made only of what cleaning removes or nobody sees names no product: the title is the
// generic one, as for a type that is missing or of the wrong type.
TEST(AbsurdDeviceTexts, AProductTypeThatShowsNothingTakesTheGenericName)
{
    const QString steering = QChar(0x202E) + QString(QChar(0x2066)) + QChar(0x200F) + QChar(0x202C);
    const QString invisible = QString(QChar(0x200B)) + QChar(0xFEFF) + QChar(0x2060) + QStringLiteral(" \n");
    for (const PlistDict& values : {PlistDict{{"ProductType", steering}}, PlistDict{{"ProductType", invisible}},
                                    PlistDict{{"ProductType", 15}}, PlistDict{}}) {
        const IPhoneReport report = IPhoneReader::newReport(values, Date{});
        EXPECT_EQ(report.productType, "iPhone");
        EXPECT_EQ(report.productName, "iPhone");
        EXPECT_EQ(ui::iphonecheck::reportContent(report, false).productName, "iPhone");
        EXPECT_EQ(IPhoneCheckSnapshot::fromReport(report).modelName, "iPhone");
    }
    const IPhoneReport named = IPhoneReader::newReport(PlistDict{{"ProductType", steering + "iPhone15,2"}}, Date{});
    EXPECT_EQ(named.productName, "iPhone 14 Pro");
}

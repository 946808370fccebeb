#include "listening/HeadphoneNames.h"

#include <gtest/gtest.h>

using namespace listening;

namespace {

std::optional<QString> S(const char* s) { return QString::fromUtf8(s); }
const std::optional<QString> none;

TEST(HeadphoneNames, FromDeviceText)
{
    struct Case {
        const char* device;
        std::optional<QString> name;
    } cases[] = {
        {"<<HKDevice: 0x283c1b200>, name:AirPods Pro, manufacturer:Apple Inc., model:0x2014, hardware:0x2014>",
         S("AirPods Pro 2 (Lightning)")},
        {"<<HKDevice: 0x1>, name:my airpods, model:0x2014>", S("AirPods Pro 2 (Lightning)")},
        {"<<HKDevice: 0x1>, name:My AIRPODS, manufacturer:Sony, model:0x2014>", S("My AIRPODS")},
        {"<<HKDevice: 0x1>, name:Buds, manufacturer:Apple Inc., model:Device1,8206>", S("AirPods Pro")},
        {"<<HKDevice: 0x1>, name:Buds, manufacturer:Apple Inc., model:8206>", S("AirPods Pro")},
        {"<<HKDevice: 0x1>, name:Buds, manufacturer:Apple Inc., model:0x>", S("Buds")},
        {"<<HKDevice: 0x1>, name:Buds, manufacturer:Apple Inc., model:0x10000>", S("Buds")},
        {"<<HKDevice: 0x1>, name:Buds, manufacturer:Apple Inc., model:A2084>", S("AirPods Pro")},
        {"<<HKDevice: 0x1>, name:Buds, model:A2084>", S("Buds")},
        {"<<HKDevice: 0x1>, name:AirPods, manufacturer:Apple, model:AirPods3,1>", S("AirPods Pro 2")},
        {"<<HKDevice: 0x1>, name:AirPods, manufacturer:Apple Inc., model:0x2015>", S("AirPods")},
        {"<<HKDevice: 0x1>, name:AirPods, manufacturer:Apple Inc., model:iPhone15,2>", none},
        {"<<HKDevice: 0x1>, name:AirPods, model:iPHONE>", none},
        {"<<HKDevice: 0x1>, name:耳机, manufacturer:Sony, model:WH-1000XM5>", S("WH-1000XM5")},
        {"<<HKDevice: 0x1>, name:HEADPHONES, model:WH-1000XM5>", S("WH-1000XM5")},
        {"<<HKDevice: 0x1>, name:a2084, model:WH-1000XM5>", S("WH-1000XM5")},
        {"<<HKDevice: 0x1>, name:12345, model:67890>", none},
        {"<<HKDevice: 0x1>, name:Sony WH-1000XM5>", S("Sony WH-1000XM5")},
        {"<<HKDevice: 0x1>, name:First, name:Second>", S("Second")},
        {"<<HKDevice: 0x1>, name:, model:>", none},
        {"<<HKDevice: 0x1>,name:Glued>", none},  // no ", " before it: part of the first piece
        {"", none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headphoneNameFromDevice(QString::fromUtf8(c.device)), c.name) << c.device;
    EXPECT_EQ(headphoneNameFromDevice(std::nullopt), none);
}

TEST(HeadphoneNames, AllProductIdsOfOneProductShareItsName)
{
    for (quint16 id : {0x2019, 0x201B, 0x201C, 0x201E, 0x2020})
        EXPECT_EQ(knownHeadphoneName(QString::number(id), S("Apple Inc."), none), S("AirPods 4"));
    for (quint16 id : {0x2030, 0x2036})
        EXPECT_EQ(knownHeadphoneName(QString::number(id), S("Apple Inc."), none), S("AirPods 5"));
    EXPECT_EQ(knownHeadphoneName("0x2026", S("Beats Electronics"), none), S("Beats Solo Buds"));
    EXPECT_EQ(knownHeadphoneName("0x2026", S("...Beats!"), none), S("Beats Solo Buds"));
    EXPECT_EQ(knownHeadphoneName("0x2026", S("Beats Electronics LLC"), none), none);
    EXPECT_EQ(knownHeadphoneName("beats 0x2026", none, none), none);
    EXPECT_EQ(knownHeadphoneName("device1,", S("Apple"), none), none);
    EXPECT_EQ(knownHeadphoneName("device1,70000", S("Apple"), none), none);
}

TEST(HeadphoneNames, Cleaning)
{
    struct Case {
        const char* text;
        std::optional<QString> name;
    } cases[] = {
        {"  Sony WH-1000XM5 \n", S("Sony WH-1000XM5")},
        {"Bose QC45", S("Bose QC45")},
        {"华为 FreeBuds Pro", S("华为 FreeBuds Pro")},
        {"", none},
        {"   ", none},
        {"耳机", none},
        {"蓝牙耳机", none},
        {"HeadPhones", none},
        {"BluetoothA2DPOutput", none},
        {"a2084", none},
        {"A2084", none},
        {"A20845", S("A20845")},
        {"12345", none},
        {"１２３", none},
        {"0x2014", none},
        {"Device1,8206", none},
        {"name:x", none},
        {"<x", none},
        {"tab\there", none},
        {"zero\u200bwidth", none},
        {"Lisa's iPhone", none},
        {"Apple Watch", none},
        {"Mac", none},
        {"Studio mac", none},
        {"Mac14,2", none},
        {"Macbeth Buds", S("Macbeth Buds")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanHeadphoneName(QString::fromUtf8(c.text)), c.name) << c.text;
    EXPECT_EQ(cleanHeadphoneName(QString(100, u'x')), QString(100, u'x'));
    EXPECT_EQ(cleanHeadphoneName(QString(101, u'x')), none);
    // Characters as a reader sees them: 100 flags are 200 code points but 100 characters.
    QString flags;
    for (int i = 0; i < 100; ++i)
        flags += QString::fromUtf8("🇨🇳");
    EXPECT_EQ(cleanHeadphoneName(flags), flags);
    EXPECT_EQ(cleanHeadphoneName(std::nullopt), none);
    // A name is bounded by its bytes too: one character may carry any number of combining marks.
    const auto marked = [](const char* base, int marks) { return QString::fromUtf8(base) + QString(marks, QChar(0x0301)); };
    EXPECT_EQ(cleanHeadphoneName(marked("AB", 511)), marked("AB", 511));  // two characters, 1,024 bytes of UTF-8
    EXPECT_EQ(cleanHeadphoneName(" " + marked("AB", 511) + "\n"), marked("AB", 511));
    EXPECT_EQ(cleanHeadphoneName(marked("ABC", 511)), none);
    EXPECT_EQ(cleanHeadphoneName(marked("A", 50000)), none);
}

}  // namespace

/*
 * Checks the lookup tables that turn part numbers, storage and battery vendor strings, cell types,
 * display keys, Wi-Fi vendor and device ids and Thunderbolt speed strings into display text. Each
 * table maps known entries to fixed text. Unknown input either comes back as it was given or gives
 * no value, and which one happens depends on the function.
 */
#include "readings/ModelTables.h"

#include <gtest/gtest.h>

namespace {
// Wraps a UTF-8 literal in an optional, so it compares directly with the optional results of the
// region, kind and cell lookups.
std::optional<QString> s(const char* t) { return QString::fromUtf8(t); }
}  // namespace

TEST(ModelTables, RegionAndUnitKind)
{
    EXPECT_EQ(regionName("MK1E3CH/A"), s("中国大陆"));
    EXPECT_EQ(regionName("FK1E3LL/A"), s("美国"));
    EXPECT_EQ(regionName("MK1E3J/A"), s("日本"));
    // A two-letter region code that the table does not list comes back as the code itself.
    EXPECT_EQ(regionName("MK1E3QZ/A"), s("QZ"));
    // No region letters before "/A", too few characters, or no "/A" suffix all give no value
    // rather than a guess.
    EXPECT_EQ(regionName("MK1E3/A"), std::nullopt);
    EXPECT_EQ(regionName("ABC/A"), std::nullopt);
    EXPECT_EQ(regionName("MK1E3CH"), std::nullopt);

    // The kind is read from the first character of the part number.
    EXPECT_EQ(unitKind("FK1E3CH/A"), s("官方翻新机"));
    EXPECT_EQ(unitKind("3K1E3CH/A"), s("店内展示机"));
    EXPECT_EQ(unitKind("NK1E3CH/A"), s("售后换新机"));
    EXPECT_EQ(unitKind("PK1E3CH/A"), s("刻字定制机"));
    // The 'M' prefix and the lowercase 'f' both give no value, so the prefix match is
    // case-sensitive.
    EXPECT_EQ(unitKind("MK1E3CH/A"), std::nullopt);
    EXPECT_EQ(unitKind("fK1E3CH/A"), std::nullopt);
    EXPECT_EQ(unitKind(""), std::nullopt);
}

TEST(ModelTables, VendorsAndCells)
{
    EXPECT_EQ(flashVendorName("SAMSUNG"), "三星（Samsung）");
    EXPECT_EQ(flashVendorName("Western Digital"), "闪迪（SanDisk）");
    EXPECT_EQ(flashVendorName("SK Hynix"), "SK 海力士（Hynix）");
    // Vendor strings that the table does not list come back unchanged, including near spellings of
    // listed ones.
    EXPECT_EQ(flashVendorName("Hynix Semiconductor"), "Hynix Semiconductor");
    EXPECT_EQ(flashVendorName("SK hynix Inc."), "SK hynix Inc.");

    EXPECT_EQ(cellTypeName(3), s("TLC"));
    EXPECT_EQ(cellTypeName(4), s("QLC"));
    // Only the values 3 and 4 are named; 0, 5 and an absent value give nothing.
    EXPECT_EQ(cellTypeName(0), std::nullopt);
    EXPECT_EQ(cellTypeName(5), std::nullopt);
    EXPECT_EQ(cellTypeName(std::nullopt), std::nullopt);

    EXPECT_EQ(batteryCellVendorName("atl"), "ATL（新能源科技）");
    EXPECT_EQ(batteryCellVendorName("mur"), "村田（Murata）");
    // Battery vendor codes that the table does not list come back unchanged, whatever their case.
    EXPECT_EQ(batteryCellVendorName("XYZ"), "XYZ");
    EXPECT_EQ(batteryCellVendorName("xyz"), "xyz");
}

TEST(ModelTables, DisplayWifiAndThunderbolt)
{
    EXPECT_EQ(displayTypeName("spdisplays_built-in-liquid-retina-xdr"), "Liquid Retina XDR");
    EXPECT_EQ(displayTypeName("spdisplays_built-in_retinaLCD"), "Retina");
    // An unlisted display key comes back as the text after the "spdisplays_built-in-" prefix.
    EXPECT_EQ(displayTypeName("spdisplays_built-in-mini-led"), "mini-led");

    EXPECT_EQ(wifiChipName("0x14E4", "0xab1"), "博通 BCMAB1");
    // The vendor id is matched case-insensitively, and the device id is upper-cased after "BCM"
    // with its "0x" dropped.
    EXPECT_EQ(wifiChipName("0x14e4", "0XAB1"), "博通 BCMAB1");
    EXPECT_EQ(wifiChipName("0x106B", "0x42"), "Apple 自研（42）");
    EXPECT_EQ(wifiChipName("0x8086", "0x2725"), "英特尔（2725）");
    // An unknown vendor shows both raw ids, joined by " / ".
    EXPECT_EQ(wifiChipName("0x12", "0xab1"), "0x12 / 0xab1");

    EXPECT_EQ(thunderboltSpeedName("Up to 40 Gb/s"), "40 Gb/s（雷雳 4 / USB4）");
    EXPECT_EQ(thunderboltSpeedName("Up to 120 Gb/s"), "120 Gb/s（雷雳 5）");
    // An unlisted speed keeps only its number and unit, without the "Up to" wording.
    EXPECT_EQ(thunderboltSpeedName("Up to 10 Gb/s"), "10 Gb/s");
}

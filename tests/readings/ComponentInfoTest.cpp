/*
 * Checks MacComponentInfo, a record of optional hardware facts filled from three sources.
 * applySystemProfiler reads the JSON hardware report, applySmartBattery reads a battery service
 * dictionary, and applyControllerCharacteristics reads storage controller characteristics.
 * Expected records are built with record() and set(), which assign only the fields a case names,
 * so every other field must stay empty. Whole-record equality then catches any field a change
 * starts filling by mistake. Two fixture reports cover whole machines, and parameterised cases
 * cover each section's edge rules.
 */
#include "readings/MacComponentInfo.h"

#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using I = MacComponentInfo;

// One field of an expected record.
template <typename T, typename V>
auto set(std::optional<T> MacComponentInfo::*field, V value)
{
    // Returns a setter for one optional member. T(value) converts the literal to the member's
    // type, such as a char string to the text type or 16 to the integer type.
    return [field, value](MacComponentInfo& i) { i.*field = T(value); };
}

template <typename... Setters>
MacComponentInfo record(Setters... setters)
{
    // Starts from an empty record and applies the setters left to right with a fold expression, so
    // a later setter for the same field overrides an earlier one.
    MacComponentInfo i;
    (setters(i), ...);
    return i;
}

MacComponentInfo walk(const QByteArray& report)
{
    // Each walk starts from a fresh record, so nothing carries over between cases.
    MacComponentInfo info;
    MacComponentInfo::applySystemProfiler(info, report);
    return info;
}

QByteArray fixture(const char* name)
{
    QFile f(testenv::fixtures() + "/inventory/" + name);
    // A failed open is only an EXPECT, so the test goes on with an empty report and then fails at
    // the comparison.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(ComponentReport, LaptopWithEverySection)
{
    const MacComponentInfo expected = record(
        set(&I::gpuCores, 16),
        set(&I::firmware, "10151.101.3"),
        set(&I::memorySize, "16 GB"),
        set(&I::memoryType, "LPDDR5"),
        set(&I::memoryVendor, "美光（Micron）"),
        set(&I::trimSupported, true),
        set(&I::displayType, "Liquid Retina XDR"),
        set(&I::displayPixels, "3024 × 1964"),
        set(&I::refreshRate, 120),
        set(&I::wifiChip, "博通 BCM4387"),
        set(&I::wifiStandard, "Wi\u2011Fi 6\uFF08802.11ax\uFF09"),
        set(&I::bluetoothChip, "博通 BCM4387"),
        set(&I::camera, "FaceTime HD Camera"),
        set(&I::thunderboltPorts, 3),
        set(&I::thunderboltSpeed, "40 Gb/s\uFF08雷雳 4 / USB4\uFF09"),
        set(&I::modelNumber, "MKGP3CH/A"),
        set(&I::activationLockEnabled, true));
    // Fields not set here, such as the battery, adapter and flash ones, must stay empty after a
    // report walk, since those come from the other sources.
    EXPECT_EQ(walk(fixture("macbook-pro.json")), expected);
}

TEST(ComponentReport, DesktopWithoutInternalDisplay)
{
    const MacComponentInfo expected = record(
        set(&I::gpuCores, 8),
        set(&I::firmware, "10151.101.3"),
        set(&I::memorySize, "8 GB"),
        set(&I::memoryType, "LPDDR4"),
        set(&I::memoryVendor, "SK 海力士（Hynix）"),
        set(&I::trimSupported, false),
        set(&I::thunderboltPorts, 2),
        set(&I::modelNumber, "Z12N000KPCH/A"),
        set(&I::activationLockEnabled, false));
    // With no internal display, the display, camera, Wi-Fi, Bluetooth and Thunderbolt speed fields
    // stay empty. A false TRIM or activation lock value is still a value, not an absence.
    EXPECT_EQ(walk(fixture("mac-mini.json")), expected);
}

struct WalkCase {
    const char* name;
    const char* json;
    MacComponentInfo expected;
};

class ComponentWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ComponentWalk, ReadsTheSection)
{
    EXPECT_EQ(walk(GetParam().json), GetParam().expected);
}

// These cases leave the record untouched: text that is not JSON, a top-level array, a section that
// is not an array, or a section holding a non-object. The last of these also discards the valid
// memory size. Blank text, a number or a boolean where text is expected count as absent. Refresh
// is read only after "@" and is rounded: 59.94 gives 60. The display type drops its built-in
// prefix, and pixel sizes get a multiplication sign. The second GPU entry is ignored. The first
// entry's " 8" is not accepted, while "+8" is; a JSON number or a unit suffix is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentWalk,
    testing::Values(
        WalkCase{"NotJson", R"j({"SPHardwareDataType": [)", {}},
        WalkCase{"TopLevelArray", R"([{"SPHardwareDataType": [{"physical_memory": "8 GB"}]}])j", {}},
        WalkCase{"SectionOfAnotherType", R"j({"SPHardwareDataType": {"physical_memory": "8 GB"}})j", {}},
        WalkCase{"SectionHoldingANonObject", R"j({"SPHardwareDataType": [{"physical_memory": "8 GB"}, 3]})j", {}},
        WalkCase{"BlankTextsAreAbsent",
                 R"j({"SPHardwareDataType": [{"boot_rom_version": " \t", "physical_memory": 8, "activation_lock_status": true}]})j", {}},
        WalkCase{"RefreshRoundsHalfAway",
                 R"j({"SPDisplaysDataType": [{"spdisplays_ndrvs": [{"spdisplays_connection_type": "spdisplays_internal",
                     "_spdisplays_resolution": "1920 x 1080 @ 59.94Hz", "spdisplays_display_type": "spdisplays_built-in-mini-led"}]}]})j",
                 record(set(&I::displayType, "mini-led"), set(&I::refreshRate, 60))},
        WalkCase{"RefreshWithoutMarker",
                 R"j({"SPDisplaysDataType": [{"spdisplays_ndrvs": [{"spdisplays_connection_type": "spdisplays_internal",
                     "_spdisplays_pixels": "2560 x 1600", "_spdisplays_resolution": "2560 x 1600 60.00Hz"}]}]})j",
                 record(set(&I::displayPixels, "2560 × 1600"))},
        WalkCase{"RefreshWithoutNumber",
                 R"j({"SPDisplaysDataType": [{"spdisplays_ndrvs": [{"spdisplays_connection_type": "spdisplays_internal",
                     "_spdisplays_resolution": "2560 x 1600 @ Hz"}]}]})j",
                 {}},
        WalkCase{"OnlyTheFirstGpuIsRead",
                 R"j({"SPDisplaysDataType": [{"sppci_cores": " 8"}, {"sppci_cores": "8", "spdisplays_ndrvs": [
                     {"spdisplays_connection_type": "spdisplays_internal", "_spdisplays_pixels": "1 x 1"}]}]})j",
                 {}},
        WalkCase{"GpuCoresSigned", R"j({"SPDisplaysDataType": [{"sppci_cores": "+8"}]})j", record(set(&I::gpuCores, 8))},
        WalkCase{"GpuCoresNotText", R"j({"SPDisplaysDataType": [{"sppci_cores": 8}]})j", {}},
        WalkCase{"GpuCoresWithUnit", R"j({"SPDisplaysDataType": [{"sppci_cores": "8 cores"}]})j", {}},
        WalkCase{"MemoryFromItemsWithUnknownCode",
                 R"j({"SPMemoryDataType": [{"dimm_type": "DDR4", "_items": [{"dimm_type": "DDR3"},
                     {"dimm_manufacturer": "0x80CE", "dimm_type": "DDR4"}]}]})j",
                 record(set(&I::memoryType, "DDR4"), set(&I::memoryVendor, "0x80CE"))},
        WalkCase{"MemoryTypeAloneIsUnused", R"j({"SPMemoryDataType": [{"dimm_type": "DDR4"}]})j", {}},
        WalkCase{"WifiCardWithoutParentheses",
                 R"j({"SPAirPortDataType": [{"spairport_airport_interfaces": [{"spairport_wireless_card_type": "Wi-Fi 0x14E4, 0x4387"}]}]})j",
                 {}},
        WalkCase{"WifiCardClosingFirst",
                 R"j({"SPAirPortDataType": [{"spairport_airport_interfaces": [{"spairport_wireless_card_type": "Wi-Fi )0x14E4, 0x4387("}]}]})j",
                 {}},
        WalkCase{"WifiCardThreeCodes",
                 R"j({"SPAirPortDataType": [{"spairport_airport_interfaces": [{"spairport_wireless_card_type": "Wi-Fi (0x14E4, 0x4387, 1)"}]}]})j",
                 {}},
        WalkCase{"WifiCardEmptyPieceDropped",
                 R"j({"SPAirPortDataType": [{"spairport_airport_interfaces": [{"spairport_wireless_card_type": "Wi-Fi  (0x106B,,\t0x42 )",
                     "spairport_supported_phymodes": "802.11 a/b/g/n/ac/ax/be"}]}]})j",
                 record(set(&I::wifiChip, "Apple 自研\uFF0842\uFF09"), set(&I::wifiStandard, "Wi\u2011Fi 7\uFF08802.11be\uFF09"))},
        WalkCase{"PhymodesAc",
                 R"j({"SPAirPortDataType": [{"spairport_airport_interfaces": [{"spairport_supported_phymodes": "802.11 a/b/g/n/ac"}]}]})j",
                 record(set(&I::wifiStandard, "Wi\u2011Fi 5\uFF08802.11ac\uFF09"))},
        WalkCase{"PhymodesN",
                 R"j({"SPAirPortDataType": [{"spairport_airport_interfaces": [{"spairport_supported_phymodes": "802.11 a/b/g/n"}]}]})j",
                 {}},
        WalkCase{"ChipsetOfBlanks", R"j({"SPBluetoothDataType": [{"controller_properties": {"controller_chipset": "   "}}]})j", {}},
        WalkCase{"ChipsetOtherMaker",
                 R"j({"SPBluetoothDataType": [{"controller_properties": {"controller_chipset": " CYW_4378 "}}]})j",
                 record(set(&I::bluetoothChip, "CYW_4378"))},
        WalkCase{"ThunderboltWithoutSpeed", R"j({"SPThunderboltDataType": [{}, {"receptacle_1_tag": "x"}]})j",
                 record(set(&I::thunderboltPorts, 2))},
        WalkCase{"OnlyPhoneCameras",
                 R"j({"SPCameraDataType": [{"_name": "iPhone 15 Camera"}, {"_name": "Desk View Camera"}, {"_name": 3}]})j", {}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

struct BatteryCase {
    const char* name;
    std::optional<QVariantMap> service;
    MacComponentInfo expected;
};

class ComponentBattery : public testing::TestWithParam<BatteryCase> {};

TEST_P(ComponentBattery, ReadsTheService)
{
    MacComponentInfo info;
    // Applied to an empty record, so the expected record holds only what this one service
    // supplies.
    MacComponentInfo::applySmartBattery(info, GetParam().service);
    EXPECT_EQ(info, GetParam().expected);
}

// Length-prefixed texts "12AB", "ATL" and "0001" amid other bytes.
const QByteArray kManufacturerData = QByteArray::fromHex("0004313241420103" "41544c" "0a" "0430303031" "ff");

// A cell vendor code found among the length-prefixed texts in the bytes, or given as Manufacturer
// text (trimmed, any case), is shown with a maker's name. Bytes holding no complete text, or whose
// length runs past the end, give nothing. DeviceName is trimmed and a known gauge prefix gains a
// maker name. Current capacity prefers the raw maximum over the nominal one. In the fallback case
// the non-integral 5000.5 is rejected, so BatteryData's 5100 and 4900 win over the top-level
// nominal 4700. The cycle count inside BatteryData is not read, and the nominal capacity is used
// only when no raw maximum exists at either level.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentBattery,
    testing::Values(
        BatteryCase{"NoService", std::nullopt, {}},
        BatteryCase{"CellVendorFromBytes", QVariantMap{{"ManufacturerData", kManufacturerData}},
                    record(set(&I::batteryCellVendor, "ATL\uFF08新能源科技\uFF09"))},
        BatteryCase{"BytesWithoutTexts", QVariantMap{{"ManufacturerData", QByteArray::fromHex("0102ff0941")}}, {}},
        BatteryCase{"TextRunningPastTheEnd", QVariantMap{{"ManufacturerData", QByteArray::fromHex("035344")}}, {}},
        BatteryCase{"ManufacturerText", QVariantMap{{"Manufacturer", QString(" lgc ")}}, record(set(&I::batteryCellVendor, "LG 化学"))},
        BatteryCase{"GaugeChip", QVariantMap{{"DeviceName", QString(" BQ1234 ")}}, record(set(&I::batteryGaugeChip, "德州仪器 BQ1234"))},
        BatteryCase{"OtherGauge", QVariantMap{{"DeviceName", QString("MAX17050")}}, record(set(&I::batteryGaugeChip, "MAX17050"))},
        BatteryCase{"GaugeOfBlanks", QVariantMap{{"DeviceName", QString("  ")}}, {}},
        BatteryCase{"Capacities",
                    QVariantMap{{"DesignCapacity", 5'000}, {"AppleRawMaxCapacity", 4'800}, {"NominalChargeCapacity", 4'700},
                                {"DesignCycleCount9C", 1'000}},
                    record(set(&I::designCapacity, 5'000), set(&I::currentCapacity, 4'800), set(&I::designCycleCount, 1'000))},
        BatteryCase{"CapacityFallbacks",
                    QVariantMap{{"DesignCapacity", 5'000.5}, {"NominalChargeCapacity", 4'700},
                                {"BatteryData", QVariantMap{{"DesignCapacity", 5'100}, {"AppleRawMaxCapacity", 4'900},
                                                            {"DesignCycleCount9C", 1'000}}}},
                    record(set(&I::designCapacity, 5'100), set(&I::currentCapacity, 4'900))},
        BatteryCase{"NominalLast", QVariantMap{{"NominalChargeCapacity", 4'700}, {"BatteryData", QVariantMap{}}},
                    record(set(&I::currentCapacity, 4'700))},
        BatteryCase{"Adapter",
                    QVariantMap{{"AdapterDetails", QVariantMap{{"Name", QString(" 96W USB-C Power Adapter\t")}, {"Watts", 96}}}},
                    record(set(&I::adapterName, "96W USB-C Power Adapter"), set(&I::adapterWatts, 96))}),
    [](const testing::TestParamInfo<BatteryCase>& info) { return std::string(info.param.name); });

struct ControllerCase {
    const char* name;
    QVariantMap characteristics;
    MacComponentInfo expected;
};

class ComponentController : public testing::TestWithParam<ControllerCase> {};

TEST_P(ComponentController, ReadsVendorAndCells)
{
    MacComponentInfo info;
    MacComponentInfo::applyControllerCharacteristics(info, GetParam().characteristics);
    EXPECT_EQ(info, GetParam().expected);
}

// Bits per cell decides the cell type when present (3 gives TLC, despite a cell type of 4); the
// cell type is used only without it (4 gives QLC). An out-of-range bit count gives no cell type at
// all, with no fall back to the cell type. A cell type given as text and a blank vendor leave
// their fields empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentController,
    testing::Values(
        ControllerCase{"BitsPerCellFirst", {{"vendor-name", QString(" SAMSUNG ")}, {"default-bits-per-cell", 3}, {"cell-type", 4}},
                       record(set(&I::flashVendor, "三星（Samsung）"), set(&I::flashCellType, "TLC"))},
        ControllerCase{"CellTypeWhenNoBits", {{"cell-type", 4}}, record(set(&I::flashCellType, "QLC"))},
        ControllerCase{"BitsOutOfRange", {{"default-bits-per-cell", 7}, {"cell-type", 3}}, {}},
        ControllerCase{"EmptyVendor", {{"vendor-name", QString(" ")}, {"cell-type", QString("3")}}, {}}),
    [](const testing::TestParamInfo<ControllerCase>& info) { return std::string(info.param.name); });

TEST(ComponentController, NoCharacteristicsLeavesTheRecord)
{
    MacComponentInfo info;
    info.flashVendor = "x";
    // A missing characteristics map leaves existing fields as they were instead of clearing them.
    MacComponentInfo::applyControllerCharacteristics(info, std::nullopt);
    EXPECT_EQ(info.flashVendor, "x");
}

}  // namespace

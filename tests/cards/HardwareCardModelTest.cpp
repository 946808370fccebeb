#include "ui/cards/HardwareCardModel.h"

#include <gtest/gtest.h>

using namespace ui::cards;

namespace {

MacDeviceInfo device()
{
    MacDeviceInfo d;
    d.chip = QStringLiteral("Intel Core i7-1365U");
    d.performanceCores = 2;
    d.efficiencyCores = 8;
    d.totalCores = 10;
    return d;
}

MacComponentInfo full()
{
    MacComponentInfo c;
    c.gpuCores = 96;
    c.firmware = QStringLiteral("N3XET58W");
    c.memorySize = QStringLiteral("32 GB");
    c.memoryType = QStringLiteral("LPDDR5");
    c.flashVendor = QStringLiteral("三星（Samsung）");
    c.flashCellType = QStringLiteral("TLC");
    c.trimSupported = true;
    c.displayType = QStringLiteral("IPS");
    c.displayPixels = QStringLiteral("2880 × 1800");
    c.refreshRate = 120;
    c.batteryCellVendor = QStringLiteral("Sunwoda");
    c.batteryGaugeChip = QStringLiteral("BQ40Z50");
    c.designCapacity = 4500;
    c.currentCapacity = 4212;
    c.designCycleCount = 1000;
    c.adapterWatts = 65;
    c.wifiChip = QStringLiteral("Intel AX211");
    c.wifiStandard = QStringLiteral("802.11ax");
    c.bluetoothChip = QStringLiteral("Intel AX211");
    c.thunderboltPorts = 2;
    c.thunderboltSpeed = QStringLiteral("40 Gb/s");
    c.modelNumber = QStringLiteral("MLY33CH/A");
    c.activationLockEnabled = false;
    return c;
}

QStringList titles(const std::vector<PartGroup>& groups)
{
    QStringList t;
    for (const PartGroup& g : groups) t << g.title;
    return t;
}

std::optional<QString> value(const std::vector<PartGroup>& groups, const QString& title, const QString& label)
{
    for (const PartGroup& g : groups)
        if (g.title == title)
            for (const auto& [l, v] : g.rows)
                if (l == label) return v;
    return std::nullopt;
}

PartGroup sized(const char* title, size_t rows)
{
    PartGroup g{QString::fromUtf8(title), QStringLiteral("cpu"), {}};
    for (size_t i = 0; i < rows; ++i) g.rows.emplace_back(QString::number(i), QStringLiteral("x"));
    return g;
}

TEST(HardwareCardModel, AllGroupsInOrderWithTheirRows)
{
    MacDiskInfo disk;
    disk.model = QStringLiteral("Samsung SSD 980 PRO 1TB");
    auto groups = hardwareGroups(full(), device(), disk);
    EXPECT_EQ(titles(groups), (QStringList{"芯片", "内存", "硬盘", "屏幕", "电池", "无线与接口", "整机"}));
    const PartGroup& chip = groups[0];
    EXPECT_EQ(chip.symbol, QStringLiteral("cpu"));
    EXPECT_EQ(chip.rows, (std::vector<std::pair<QString, QString>>{{"型号", "Intel Core i7-1365U"},
                                                                    {"CPU", device().coreSummary()},
                                                                    {"GPU", "96 核"},
                                                                    {"系统固件", "N3XET58W"}}));
    EXPECT_EQ(value(groups, "内存", "容量"), QStringLiteral("32 GB · LPDDR5"));
    EXPECT_EQ(value(groups, "硬盘", "闪存颗粒"), QStringLiteral("三星（Samsung） · TLC"));
    EXPECT_EQ(value(groups, "硬盘", "TRIM"), QStringLiteral("支持"));
    EXPECT_EQ(value(groups, "屏幕", "分辨率"), QStringLiteral("2880 × 1800 · 120 Hz"));
    EXPECT_EQ(value(groups, "电池", "设计容量"), QStringLiteral("4500 mAh"));
    EXPECT_EQ(value(groups, "电池", "设计循环寿命"), QStringLiteral("1000 次"));
    EXPECT_EQ(value(groups, "电池", "充电器"), QStringLiteral("65 W"));
    EXPECT_EQ(value(groups, "无线与接口", "雷雳接口"), QStringLiteral("2 个 · 40 Gb/s"));
    // U+2011 in the Wi-Fi labels.
    EXPECT_EQ(value(groups, "无线与接口", QString::fromUtf8("Wi\u2011Fi 芯片")), QStringLiteral("Intel AX211"));
    EXPECT_EQ(value(groups, "整机", "销售地区"), QStringLiteral("中国大陆"));
    EXPECT_EQ(value(groups, "整机", "激活锁"), QStringLiteral("未开启"));
    for (const PartGroup& g : groups) EXPECT_FALSE(g.symbol.isEmpty());
}

TEST(HardwareCardModel, BalanceExample)
{
    std::vector<PartGroup> groups = {sized("芯片", 4), sized("内存", 2), sized("硬盘", 3), sized("屏幕", 2),
                                     sized("电池", 6), sized("无线与接口", 5), sized("整机", 3)};
    HardwareColumns c = hardwareColumns(groups);
    EXPECT_EQ(titles(c.left), (QStringList{"芯片", "屏幕", "无线与接口", "整机"}));
    EXPECT_EQ(titles(c.right), (QStringList{"内存", "硬盘", "电池"}));
}

TEST(HardwareCardModel, TiesGoLeft)
{
    HardwareColumns c = hardwareColumns({sized("a", 1), sized("b", 1), sized("c", 1)});
    EXPECT_EQ(titles(c.left), (QStringList{"a", "c"}));
    EXPECT_EQ(titles(c.right), (QStringList{"b"}));
    EXPECT_TRUE(hardwareColumns({}).left.empty());
}

TEST(HardwareCardModel, DesktopWithoutScreenAndBattery)
{
    MacComponentInfo c = full();
    c.displayType.reset();
    c.displayPixels.reset();
    c.refreshRate.reset();
    c.batteryCellVendor.reset();
    c.batteryGaugeChip.reset();
    c.designCapacity.reset();
    c.currentCapacity.reset();
    c.designCycleCount.reset();
    c.adapterWatts.reset();
    auto groups = hardwareGroups(c, device(), MacDiskInfo{});
    EXPECT_EQ(titles(groups), (QStringList{"芯片", "内存", "硬盘", "无线与接口", "整机"}));
    // Rows 4, 2, 2, 5, 3: chip left, memory right, disk right, wireless left, machine right.
    HardwareColumns cols = hardwareColumns(groups);
    EXPECT_EQ(titles(cols.left), (QStringList{"芯片", "无线与接口"}));
    EXPECT_EQ(titles(cols.right), (QStringList{"内存", "硬盘", "整机"}));
}

TEST(HardwareCardModel, PlaceholderUntilTheInventoryIsRead)
{
    MacComponentInfo c;
    EXPECT_FALSE(hasInventory(c));
    // Firmware, GPU cores and a display alone still count as not read.
    c.gpuCores = 10;
    c.firmware = QStringLiteral("1.0");
    c.displayType = QStringLiteral("IPS");
    EXPECT_FALSE(hasInventory(c));

    MacComponentInfo onlyModel;
    onlyModel.modelNumber = QStringLiteral("MLY33CH/A");
    EXPECT_TRUE(hasInventory(onlyModel));
    MacDiskInfo disk;
    disk.model = QStringLiteral("WD SN740");
    EXPECT_EQ(titles(hardwareGroups(onlyModel, device(), disk)), (QStringList{"芯片", "硬盘", "整机"}));
    EXPECT_EQ(titles(hardwareGroups(onlyModel, device(), MacDiskInfo{})), (QStringList{"芯片", "整机"}));
}

TEST(HardwareCardModel, TrimRow)
{
    MacComponentInfo c = full();
    c.trimSupported = false;
    EXPECT_EQ(value(hardwareGroups(c, device(), {}), "硬盘", "TRIM"), QStringLiteral("不支持"));
    c.trimSupported.reset();
    EXPECT_EQ(value(hardwareGroups(c, device(), {}), "硬盘", "TRIM"), std::nullopt);
}

TEST(HardwareCardModel, AdapterNameWinsOverWatts)
{
    MacComponentInfo c = full();
    c.adapterName = QStringLiteral("96W USB-C Power Adapter");
    c.adapterWatts = 96;
    EXPECT_EQ(value(hardwareGroups(c, device(), {}), "电池", "充电器"), QStringLiteral("96W USB-C Power Adapter"));
    c.adapterName.reset();
    EXPECT_EQ(value(hardwareGroups(c, device(), {}), "电池", "充电器"), QStringLiteral("96 W"));
    c.adapterWatts.reset();
    EXPECT_EQ(value(hardwareGroups(c, device(), {}), "电池", "充电器"), std::nullopt);
}

TEST(HardwareCardModel, RegionRow)
{
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"MLY33QQ/A", QStringLiteral("QQ")},        // unknown code: the bare code
        {"MLY33/A", std::nullopt},                  // empty code: no row
        {"FLY33CH/A", QStringLiteral("中国大陆 · 官方翻新机")},
    };
    for (const auto& [model, expected] : cases) {
        MacComponentInfo c;
        c.modelNumber = QString::fromUtf8(model);
        EXPECT_EQ(value(hardwareGroups(c, device(), {}), "整机", "销售地区"), expected) << model;
    }
}

TEST(HardwareCardModel, ThunderboltOnlyWithPorts)
{
    MacComponentInfo c = full();
    c.thunderboltSpeed = std::nullopt;
    EXPECT_EQ(value(hardwareGroups(c, device(), {}), "无线与接口", "雷雳接口"), QStringLiteral("2 个"));
    c.thunderboltPorts.reset();
    c.thunderboltSpeed = QStringLiteral("40 Gb/s");
    EXPECT_EQ(value(hardwareGroups(c, device(), {}), "无线与接口", "雷雳接口"), std::nullopt);
}

TEST(HardwareCardModel, JoinedParts)
{
    EXPECT_EQ(joinedParts({QStringLiteral("16 GB"), QStringLiteral("LPDDR5")}), QStringLiteral("16 GB · LPDDR5"));
    EXPECT_EQ(joinedParts({std::nullopt, QStringLiteral("LPDDR5")}), QStringLiteral("LPDDR5"));
    EXPECT_EQ(joinedParts({std::nullopt, std::nullopt}), std::nullopt);
}

}  // namespace

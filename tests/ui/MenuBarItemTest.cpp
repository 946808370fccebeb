/*
 * Checks the pure functions behind the menu bar items: parsing the comma-separated item list,
 * formatting byte rates, each item's value text with and without a reading, and how items turn
 * into symbol and text runs and from those into plain text. fs(n) gives n figure spaces (U+2007),
 * the padding that keeps short numbers as wide as long ones.
 */
#include "ui/MenuBarItem.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

QString fs(int n) { return QString(n, QChar(0x2007)); }

std::vector<QString> raw(const std::vector<MenuBarItem>& items)
{
    std::vector<QString> out;
    for (const auto& i : items) out.push_back(i.rawValue());
    return out;
}

}  // namespace

// Parsing matches names exactly and keeps each item once, in declaration order rather than input
// order: "disk,cpu,disk" gives cpu, disk, while " memory" with its space and capitalised names are
// dropped, as are empty pieces.
TEST(MenuBarItem, ParseKeepsKnownNamesInDeclarationOrder)
{
    using V = std::vector<QString>;
    EXPECT_EQ(raw(MenuBarItem::parse("cpu,memory,temperature")), (V{"cpu", "memory", "temperature"}));
    EXPECT_EQ(raw(MenuBarItem::parse("disk,cpu,disk")), (V{"cpu", "disk"}));
    EXPECT_EQ(raw(MenuBarItem::parse("cpu, memory")), (V{"cpu"}));
    EXPECT_EQ(raw(MenuBarItem::parse("CPU,Memory")), V{});
    EXPECT_EQ(raw(MenuBarItem::parse(",,,")), V{});
    EXPECT_EQ(raw(MenuBarItem::parse("")), V{});
    EXPECT_EQ(raw(MenuBarItem::parse(",power,,bogus,")), (V{"power"}));
    EXPECT_EQ(MenuBarItem{MenuBarItem::thermal}.symbol(), MenuBarItem{MenuBarItem::temperature}.symbol());
    EXPECT_EQ(MenuBarItem{MenuBarItem::network}.title(), "网速（下载 / 上传）");
}

// The table pins the unit boundaries: up to 1048575 the rate is shown in K, from 1048576 in M with
// one decimal, and from 10485760 in whole M; a negative rate reads like 0K, and NaN falls through
// to the M form.
TEST(MenuBarItem, RateText)
{
    struct Case { double x; QString text; };
    const Case cases[] = {
        {1000, fs(1) + "0K"}, {1024, fs(1) + "1K"}, {1048575, "1024K"}, {1048576, "1.0M"},
        {10485759, "10.0M"}, {10485760, "10M"}, {-5, fs(1) + "0K"}, {std::nan(""), "nanM"},
    };
    for (const Case& c : cases) EXPECT_EQ(menuBarRateText(c.x), c.text) << c.x;
}

TEST(MenuBarItem, ValueTexts)
{
    MenuBarReadings none;
    MenuBarReadings r;
    r.cpu = CPUReading{0.05, 0.03, 0.02, {}};
    r.memory = MemoryReading{};
    r.gpu = GPUReading{0.456, {}, {}, {}};
    // With these numbers the network item reads a down rate of 3K and an up rate of 1.5M, as the
    // network case below expects.
    r.network = NetworkReading{2048, 1536.0 * 1024, 1024, 0, 0, 0};
    r.sensors = SensorReading{TemperatureGroup{56.5, 70}, {}, {}, {}, {}};
    r.thermalState = 2;
    r.battery = MacBatteryReading{1.0, false, true, {}, {}, {}};
    r.power = MacPowerReading{12.4, {}, {}, {}, {}};
    // 20 × 1048576 bytes written reads as W20M, while nothing read still prints R with a padded
    // 0K.
    r.diskIO = DiskIOReading{0, 20.0 * 1048576, 0, 0};

    struct Case { MenuBarItem::Case item; QString present; QString absent; };
    const Case cases[] = {
        {MenuBarItem::cpu, fs(1) + "5%", " --%"},
        {MenuBarItem::memory, fs(1) + "0%", " --%"},  // total 0 reads as 0
        {MenuBarItem::gpu, "46%", " --%"},
        {MenuBarItem::network, "↓" + fs(1) + "3K ↑1.5M", "↓-- ↑--"},
        {MenuBarItem::temperature, "56°", "--°"},  // printf rounds the half to even
        {MenuBarItem::thermal, "较热", "正常"},
        {MenuBarItem::battery, "100%", "--"},
        {MenuBarItem::power, "12W", "--W"},
        {MenuBarItem::disk, "R" + fs(1) + "0K W20M", "R-- W--"},
    };
    // Every item is checked twice, against the full readings and against empty ones, so each has
    // both a present and an absent form.
    for (const Case& c : cases) {
        EXPECT_EQ(menuBarValueText(MenuBarItem{c.item}, r), c.present) << int(c.item);
        EXPECT_EQ(menuBarValueText(MenuBarItem{c.item}, none), c.absent) << int(c.item);
    }
    // Sensors and power readings that are present but empty still print dashes: the temperature
    // needs the CPU group's value and the power item its own value, not just the reading.
    MenuBarReadings noCpuGroup;
    noCpuGroup.sensors = SensorReading{};
    noCpuGroup.power = MacPowerReading{};
    EXPECT_EQ(menuBarValueText(MenuBarItem{MenuBarItem::temperature}, noCpuGroup), "--°");
    EXPECT_EQ(menuBarValueText(MenuBarItem{MenuBarItem::power}, noCpuGroup), "--W");
}

// With icons, each item with a symbol gives a symbol run followed by a text run that starts with a
// thin space, and the two-space separator ends the previous text run; the network item adds no
// symbol run here, so its text joins the cpu run; without icons everything is one text run.
TEST(MenuBarItem, LabelRuns)
{
    MenuBarReadings r;
    r.cpu = CPUReading{1.0, 0, 0, {}};
    const QString thin(QChar(0x2009));
    using Runs = std::vector<LabelRun>;

    EXPECT_EQ(menuBarLabelRuns({}, true, r), (Runs{{"cpu", ""}}));
    EXPECT_EQ(menuBarLabelRuns({}, false, r), (Runs{{"cpu", ""}}));
    EXPECT_EQ(menuBarLabelRuns(MenuBarItem::parse("cpu,memory"), true, r),
              (Runs{{"cpu", ""}, {"", thin + "100%  "}, {"memorychip", ""}, {"", thin + " --%"}}));
    EXPECT_EQ(menuBarLabelRuns(MenuBarItem::parse("cpu,network"), true, r),
              (Runs{{"cpu", ""}, {"", thin + "100%  ↓-- ↑--"}}));
    EXPECT_EQ(menuBarLabelRuns(MenuBarItem::parse("cpu,memory"), false, r), (Runs{{"", "100%   --%"}}));
}

// What a text-only host receives: compared by code points, padding and separators kept.
TEST(MenuBarItem, PlainTextAndGuideSentToTheHost)
{
    // The plain text and the guide come out the same with or without icons, and the guide uses the
    // widest values, 100% and 1024K.
    MenuBarReadings r;
    r.cpu = CPUReading{};
    r.cpu->total = 0.05;
    const QString thin(QChar(0x2009));
    const auto items = MenuBarItem::parse("cpu,memory,network");
    struct Case {
        bool icons;
        QString label;
        QString guide;
    };
    for (const Case& c : {Case{true, fs(1) + "5%   --%  ↓-- ↑--", "100%  100%  ↓1024K ↑1024K"},
                          Case{false, fs(1) + "5%   --%  ↓-- ↑--", "100%  100%  ↓1024K ↑1024K"}}) {
        EXPECT_EQ(menuBarLabelPlainText(menuBarLabelRuns(items, c.icons, r)), c.label) << c.icons;
        EXPECT_EQ(menuBarLabelPlainText(menuBarLabelGuideRuns(items, c.icons)), c.guide) << c.icons;
    }
    // With icons the runs still carry the thin space after each symbol.
    EXPECT_EQ(menuBarLabelRuns(MenuBarItem::parse("cpu"), true, r),
              (std::vector<LabelRun>{{"cpu", ""}, {"", thin + fs(1) + "5%"}}));
    // No items at all gives empty plain text, even though the runs still hold the lone cpu symbol.
    EXPECT_EQ(menuBarLabelPlainText(menuBarLabelRuns({}, true, r)), "");
}

#include "ui/Theme.h"
#include "ui/live/LiveTabModel.h"
#include "ui/live/TemperatureModel.h"

#include <gtest/gtest.h>

using namespace ui;
using namespace ui::live;

namespace {

TEST(LiveGrid, WithAndWithoutGPU)
{
    const std::vector<GridCell> gpu = liveGridLayout(true);
    EXPECT_EQ(gpu, (std::vector<GridCell>{{LiveCard::cpu, 0, 0},
                                          {LiveCard::memory, 0, 1},
                                          {LiveCard::gpu, 1, 0},
                                          {LiveCard::network, 1, 1},
                                          {LiveCard::battery, 2, 0},
                                          {LiveCard::temperature, 2, 1},
                                          {LiveCard::disk, 3, 0, 2}}));
    const std::vector<GridCell> none = liveGridLayout(false);
    EXPECT_EQ(none, (std::vector<GridCell>{{LiveCard::cpu, 0, 0},
                                           {LiveCard::memory, 0, 1},
                                           {LiveCard::network, 1, 0},
                                           {LiveCard::battery, 1, 1},
                                           {LiveCard::temperature, 2, 0},
                                           {LiveCard::disk, 2, 1}}));
}

History history(std::initializer_list<double> values)
{
    History h;
    double t = 0;
    for (double v : values) h.append(v, Date{t++});
    return h;
}

TEST(CpuCard, PeakOfAnEmptySeriesAndLoadAverages)
{
    CPUReading cpu{0.234, 0.1234, 0.05, {0.1, 0.9}};
    MacPressureReading pressure;
    CpuCardModel m = cpuCardModel(cpu, History{}, pressure);
    EXPECT_EQ(m.value, QStringLiteral("23%"));
    EXPECT_EQ(m.caption, QStringLiteral("最近 60 秒峰值 0%"));
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[0].value, QStringLiteral("12.3%"));
    EXPECT_EQ(m.rows[1].dot, color(Palette::green, 0.5));

    pressure.loadAverage = {2.345, 2.1, 1.98};
    m = cpuCardModel(cpu, history({0.2, 0.61, 0.3}), pressure);
    EXPECT_EQ(m.caption, QStringLiteral("最近 60 秒峰值 61%"));
    ASSERT_EQ(m.rows.size(), 3u);
    EXPECT_EQ(m.rows[2].label, QStringLiteral("平均负载（1 / 5 / 15 分钟）"));
    EXPECT_EQ(m.rows[2].value, QStringLiteral("2.35 / 2.10 / 1.98"));
    EXPECT_FALSE(m.rows[2].dot);
    EXPECT_FALSE(cpuCardModel(std::nullopt, History{}, pressure).hasReading);
}

TEST(MemoryCard, PressureColourBoundaries)
{
    EXPECT_EQ(pressureColor(9), colors::systemOrange);
    EXPECT_EQ(pressureColor(10), color(Palette::yellow));
    EXPECT_EQ(pressureColor(24), color(Palette::yellow));
    EXPECT_EQ(pressureColor(25), color(Palette::green));
    EXPECT_EQ(pressureColor(std::nullopt), color(Palette::green));
}

TEST(MemoryCard, TotalZeroAndSwap)
{
    MemoryReading mem;
    mem.total = 0;
    mem.used = 512;
    mem.cached = 256;
    MacPressureReading pressure;
    MemoryCardModel m = memoryCardModel(mem, pressure);
    EXPECT_EQ(m.value, QStringLiteral("0%"));
    ASSERT_EQ(m.bar.size(), 2u);
    EXPECT_DOUBLE_EQ(m.bar[0].fraction, 512);  // divided by 1
    EXPECT_EQ(m.rows[0].value, QStringLiteral("正常"));
    EXPECT_EQ(m.rows[3].value, QStringLiteral("未使用"));

    mem.total = 16ull << 30;
    mem.used = 8ull << 30;
    pressure.swapTotal = 2ull << 30;
    pressure.swapUsed = 0;
    m = memoryCardModel(mem, pressure);
    EXPECT_EQ(m.value, QStringLiteral("50%"));
    EXPECT_EQ(m.caption, QStringLiteral("已用 8 GB / 共 16 GB"));
    EXPECT_EQ(m.rows[3].label, QStringLiteral("交换区"));
    EXPECT_EQ(m.rows[3].value, QStringLiteral("0 KB / 2 GB"));
}

// A figure the counters could not give reads as not read, and its bar segment is empty.
TEST(MemoryCard, FiguresNotReadShowDashes)
{
    MemoryReading mem;
    mem.total = 16ull << 30;
    mem.used = 8ull << 30;
    mem.cached = std::nullopt;
    mem.compressed = std::nullopt;
    MemoryCardModel m = memoryCardModel(mem, MacPressureReading{});
    ASSERT_EQ(m.bar.size(), 2u);
    EXPECT_EQ(m.bar[1].fraction, 0);
    EXPECT_EQ(m.rows[1].label, QStringLiteral("缓存（可回收）"));
    EXPECT_EQ(m.rows[1].value, QStringLiteral("--"));
    EXPECT_EQ(m.rows[2].label, QStringLiteral("其中压缩"));
    EXPECT_EQ(m.rows[2].value, QStringLiteral("--"));

    mem.cached = 4ull << 30;
    mem.compressed = 1ull << 30;
    m = memoryCardModel(mem, MacPressureReading{});
    EXPECT_DOUBLE_EQ(m.bar[1].fraction, 0.25);
    EXPECT_EQ(m.rows[1].value, QStringLiteral("4 GB"));
    EXPECT_EQ(m.rows[2].value, QStringLiteral("1 GB"));
}

TEST(GpuCard, OptionalRows)
{
    GpuCardModel bare = gpuCardModel(GPUReading{0.4, {}, {}, {}}, History{}, GPUInfo{});
    EXPECT_EQ(bare.value, QStringLiteral("40%"));
    EXPECT_TRUE(bare.rows.empty());
    GpuCardModel full = gpuCardModel(GPUReading{0.4, 0.3, 0.1, 1ull << 30}, History{}, GPUInfo{std::nullopt, 18});
    ASSERT_EQ(full.rows.size(), 4u);
    EXPECT_EQ(full.rows[3].value, QStringLiteral("18 核"));
    EXPECT_EQ(full.rows[2].value, QStringLiteral("1 GB"));
}

TEST(NetworkCard, TitleAndTotal)
{
    NetworkCardModel none = networkCardModel(std::nullopt, QStringLiteral("检测中"));
    EXPECT_EQ(none.title, QStringLiteral("网络 · 检测中"));
    EXPECT_FALSE(none.total);
    EXPECT_EQ(none.down, 0);
    NetworkCardModel m = networkCardModel(NetworkReading{100, 10, 50, 5, 2048, 999}, QStringLiteral("Wi‑Fi"));
    EXPECT_EQ(m.down, 150);
    EXPECT_EQ(m.up, 15);
    ASSERT_TRUE(m.total);
    // The hyphen of Wi‑Fi is the non-breaking one.
    EXPECT_TRUE(m.total->label.contains(QChar(0x2011)));
    EXPECT_EQ(m.total->value, QStringLiteral("2 KB"));
}

struct FlowCase {
    const char* name;
    double flow;
    const char16_t* label;  // empty: no row
    const char16_t* value;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class BatteryFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(BatteryFlow, Row)
{
    const auto& c = GetParam();
    PowerSectionModel m = powerSectionModel(MacPowerReading{std::nullopt, std::nullopt, c.flow, std::nullopt, std::nullopt});
    if (QString::fromUtf16(c.label).isEmpty()) {
        EXPECT_TRUE(m.rows.empty());
        return;
    }
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_EQ(m.rows[0].label, QString::fromUtf16(c.label));
    EXPECT_EQ(m.rows[0].value, QString::fromUtf16(c.value));
}

INSTANTIATE_TEST_SUITE_P(Table, BatteryFlow,
                         ::testing::Values(FlowCase{"tinyCharge", 0.05, u"", u""}, FlowCase{"discharging", -2.5, u"电池放电", u"2.5 W"},
                                           FlowCase{"justCharging", 0.1, u"电池充电", u"0.1 W"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PowerSection, AdapterWithAndWithoutWatts)
{
    PowerSectionModel m = powerSectionModel(MacPowerReading{12.34, 18.4, std::nullopt, 96, std::nullopt});
    EXPECT_EQ(m.systemLoad, QStringLiteral("12.3 W"));
    EXPECT_EQ(m.rows[0].value, QStringLiteral("18.4 W（96W 充电器）"));
    m = powerSectionModel(MacPowerReading{std::nullopt, 18.4, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_FALSE(m.systemLoad);
    EXPECT_EQ(m.rows[0].value, QStringLiteral("18.4 W"));
}

TEST(BatteryCard, LevelColourTimeAndState)
{
    MacBatteryReading b{0.199, false, false, 125, 312, 0.87};
    BatteryCardModel m = batteryCardModel(b, std::nullopt, false, {});
    EXPECT_EQ(m.bar[0].color, colors::systemRed);
    EXPECT_EQ(m.symbol, QStringLiteral("battery.75"));
    EXPECT_EQ(m.caption, QStringLiteral("使用电池"));
    EXPECT_EQ(m.rows[0].label, QStringLiteral("剩余可用"));
    EXPECT_EQ(m.rows[0].value, QStringLiteral("2 小时 5 分"));
    EXPECT_EQ(m.rows[2].value, QStringLiteral("312 次"));
    b.level = 0.2;
    b.isCharging = true;
    b.isPluggedIn = true;
    m = batteryCardModel(b, std::nullopt, false, {});
    EXPECT_EQ(m.bar[0].color, color(Palette::green));
    EXPECT_EQ(m.symbol, QStringLiteral("battery.100.bolt"));
    EXPECT_EQ(m.caption, QStringLiteral("正在充电"));
    EXPECT_EQ(m.rows[0].label, QStringLiteral("充满还需"));
    b.isCharging = false;
    EXPECT_EQ(batteryStateText(b), QStringLiteral("已接电源"));
}

TEST(BatteryCard, NoBatteryKeepsAccessoriesOnly)
{
    AccessoryBattery low{QStringLiteral("<b>Mouse</b>"), AccessoryBattery::Kind::mouse, {{std::nullopt, 0.14}}};
    AccessoryBattery fine{QStringLiteral("Keys"), AccessoryBattery::Kind::keyboard, {{std::nullopt, 0.15}}};
    BatteryCardModel m = batteryCardModel(std::nullopt, MacPowerReading{10, 20, 1, 65, std::nullopt}, true, {low, fine});
    EXPECT_FALSE(m.hasBattery);
    EXPECT_FALSE(m.power);
    EXPECT_FALSE(m.showsLowPowerTag);
    ASSERT_EQ(m.accessories.size(), 2u);
    EXPECT_TRUE(m.accessories[0].low);
    EXPECT_FALSE(m.accessories[1].low);
    EXPECT_EQ(m.accessories[0].symbol, QStringLiteral("magicmouse"));
    EXPECT_EQ(m.accessories[1].symbol, QStringLiteral("keyboard"));
    EXPECT_EQ(accessorySymbol(AccessoryBattery::Kind::trackpad), QStringLiteral("rectangle.and.hand.point.up.left"));
}

TEST(Temperature, ColourBoundaries)
{
    EXPECT_EQ(temperatureColor(59.9), color(Palette::green));
    EXPECT_EQ(temperatureColor(60), color(Palette::yellow));
    EXPECT_EQ(temperatureColor(80), colors::systemOrange);
    EXPECT_EQ(temperatureColor(95), colors::systemRed);
    EXPECT_EQ(thermalStateColor(0), color(Palette::green));
    EXPECT_EQ(thermalStateColor(1), color(Palette::yellow));
    EXPECT_EQ(thermalStateColor(2), colors::systemOrange);
    EXPECT_EQ(thermalStateColor(3), colors::systemRed);
    EXPECT_EQ(thermalStateColor(7), color(Palette::green));
}

TEST(Temperature, CardFromTheMaximum)
{
    SensorReading s;
    s.cpu = TemperatureGroup{54.6, 61.2};
    s.ssd = TemperatureGroup{40.4, 45.5};
    TemperatureCardModel m = temperatureCardModel(s, 2);
    EXPECT_EQ(m.cpuValue, QStringLiteral("55°C"));
    EXPECT_EQ(m.cpuCaption, QStringLiteral("CPU 平均 · 最高 61°C"));
    EXPECT_EQ(m.tint, color(Palette::yellow));
    EXPECT_EQ(m.chartTint, color(Palette::yellow));
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[0], (Row{QStringLiteral("固态硬盘"), QStringLiteral("40°C（最高 46°C）"), color(Palette::green)}));
    EXPECT_EQ(m.rows[1], (Row{QStringLiteral("风扇"), QStringLiteral("无风扇（被动散热）"), std::nullopt}));
    EXPECT_EQ(m.thermal.dot, colors::systemOrange);

    s.cpu.reset();
    m = temperatureCardModel(s, 1);
    EXPECT_FALSE(m.cpuValue);
    EXPECT_EQ(m.tint, color(Palette::yellow));  // the thermal state decides

    m = temperatureCardModel(std::nullopt, 7);
    EXPECT_FALSE(m.hasSensors);
    EXPECT_TRUE(m.rows.empty());
    EXPECT_EQ(m.thermal.dot, color(Palette::green));
}

TEST(Temperature, FanRows)
{
    EXPECT_EQ(fanRowModel(FanReading{0, 1200, 1000, 5000}), (FanRowModel{QStringLiteral("风扇 1"), QStringLiteral("1200 转/分"), 0.05}));
    EXPECT_EQ(fanRowModel(FanReading{1, 0.5, 1000, 5000}), (FanRowModel{QStringLiteral("风扇 2"), QStringLiteral("停转（静音）"), 0}));
    EXPECT_DOUBLE_EQ(fanRowModel(FanReading{0, 6000, 1000, 5000}).fraction, 1);
    EXPECT_DOUBLE_EQ(fanRowModel(FanReading{0, 2000, 0, 0}).fraction, 0);
}

TEST(Temperature, MenuBarRow)
{
    SensorReading s;
    s.cpu = TemperatureGroup{54.6, 61.2};
    MenuBarTemperatureRowModel m = menuBarTemperatureRowModel(s);
    EXPECT_EQ(m.cpuText, QStringLiteral("CPU 55°C"));
    EXPECT_EQ(m.cpuColor, color(Palette::yellow));
    EXPECT_FALSE(m.fanText);
    s.fans = {FanReading{0, 0, 0, 0}, FanReading{1, 3000, 0, 0}};
    EXPECT_EQ(menuBarTemperatureRowModel(s).fanText, QStringLiteral("· 风扇停转"));
    s.fans[0].rpm = 1234.4;
    EXPECT_EQ(menuBarTemperatureRowModel(s).fanText, QStringLiteral("· 风扇 1234 转"));
}

}  // namespace

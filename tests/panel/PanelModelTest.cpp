/*
 * Checks the panel model's pure functions, which turn readings into meters, rows, speeds, header
 * fields, top-app entries, controls and a placement on screen. Most tests are tables of cases run
 * through one loop, with each case's name streamed into any failure so the broken row is named. No
 * widget is built: every check compares plain values, strings or colours that the functions
 * return.
 */
#include "ui/Theme.h"
#include "ui/panel/PanelModel.h"

#include <gtest/gtest.h>

using namespace ui::panel;

namespace {

// Only the free percentage is set; in the cases below 40 yields the 压力正常 wording and 5 the 压力紧张
// one.
MacPressureReading pressureWithFree(std::optional<int64_t> percent)
{
    MacPressureReading p;
    p.memoryFreePercent = percent;
    return p;
}

// Flattens a whole meter into one comparable string, with "(no detail)" and -1 standing for an
// absent detail and value, so a meter built without a reading reads "--" and -1.
std::string describe(const std::optional<PanelMeter>& m)
{
    if (!m) return "none";
    return (m->title + u'|' + m->valueText() + u'|' + m->detail.value_or(QStringLiteral("(no detail)")) + u'|' +
            QString::number(m->value.value_or(-1)))
        .toStdString();
}

}  // namespace

TEST(PanelModel, Meters)
{
    const uint64_t gib = 1ull << 30;
    struct Case {
        const char* name;
        std::optional<PanelMeter> meter;
        const char* expected;
    };
    // Worked numbers: 8.5 GiB of 32 GiB gives 0.265625, shown as 27%, and CPU 0.235 shows as 24%,
    // so percentages are rounded. A zero memory total is expected to read 0% rather than fail.
    const std::vector<Case> cases = {
        {"cpu fresh", cpuMeter(std::nullopt), "CPU|--|(no detail)|-1"},
        {"cpu", cpuMeter(CPUReading{0.235, 0.16, 0.075, {}}), "CPU|24%|用户 16% · 系统 8%|0.235"},
        {"memory fresh", memoryMeter(std::nullopt, pressureWithFree(40)), "内存|--|(no detail)|-1"},
        {"memory", memoryMeter(MemoryReading{32 * gib, 8 * gib + gib / 2, 0, 0, 0, 0, 0}, pressureWithFree(40)),
         "内存|27%|8.5 GB / 32 GB · 压力正常|0.265625"},
        {"memory pressed", memoryMeter(MemoryReading{16 * gib, 15 * gib, 0, 0, 0, 0, 0}, pressureWithFree(5)),
         "内存|94%|15 GB / 16 GB · 压力紧张|0.9375"},
        {"memory total 0", memoryMeter(MemoryReading{}, pressureWithFree(std::nullopt)), "内存|0%|0 KB / 0 KB · 压力正常|0"},
        {"no gpu", gpuMeter(std::nullopt), "none"},
        {"gpu without memory", gpuMeter(GPUReading{0.5, {}, {}, {}}), "GPU|50%|(no detail)|0.5"},
        {"gpu memory 0", gpuMeter(GPUReading{0.07, {}, {}, 0}), "GPU|7%|显存占用 0 KB|0.07"},
        {"gpu memory", gpuMeter(GPUReading{1.0, {}, {}, 1536ull << 20}), "GPU|100%|显存占用 1.5 GB|1"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.meter), c.expected) << c.name;

    // The tints depend only on which meter it is: they are checked with no reading or an empty
    // one.
    EXPECT_EQ(cpuMeter(std::nullopt).tint, ui::color(Palette::green));
    EXPECT_EQ(memoryMeter(std::nullopt, {}).tint, ui::color(Palette::purple));
    EXPECT_EQ(gpuMeter(GPUReading{})->tint, ui::color(Palette::pink));
}

TEST(PanelModel, RowsFollowTheirReadings)
{
    const QColor red = ui::colors::systemRed;
    const AccessoryBattery pods{QStringLiteral("AirPods Pro"), AccessoryBattery::Kind::headphones,
                                {{QStringLiteral("左"), 0.8}, {QStringLiteral("右"), 0.14}}};
    // Markup in a device name is expected back unchanged as the row title.
    const AccessoryBattery mouse{QStringLiteral("<b>MX</b> Master"), AccessoryBattery::Kind::mouse, {{std::nullopt, 0.15}}};
    const AccessoryBattery pad{QStringLiteral("触控板"), AccessoryBattery::Kind::trackpad, {{std::nullopt, 1}}};
    const AccessoryBattery keys{QStringLiteral("键盘"), AccessoryBattery::Kind::keyboard, {{std::nullopt, 0.5}}};
    const AccessoryBattery pen{QStringLiteral("Pen"), AccessoryBattery::Kind::other, {{std::nullopt, 0.05}}};
    struct Case {
        const char* name;
        std::optional<MacBatteryReading> battery;
        std::optional<MacPowerReading> power;
        std::vector<AccessoryBattery> accessories;
        std::optional<StorageReading> storage;
        std::vector<PanelRow> expected;
    };
    // The network row is expected last in every case, carrying the name passed to panelRows.
    const PanelRow network{"network", "网络", "Wi‑Fi", std::nullopt};
    // Battery 0.825 while charging expects the bolt symbol; both 1.0 plugged in and 0.4 on battery
    // expect battery.75. A power reading with no first figure gives no row at all. Storage figures
    // are expected in powers of 1000 (612.4 GB), unlike the memory meter's powers of 1024. Parts
    // at 0.14 and 0.05 tint the value red, while 0.15 does not.
    const std::vector<Case> cases = {
        {"nothing but the network", std::nullopt, std::nullopt, {}, std::nullopt, {network}},
        {"charging and plugged in",
         MacBatteryReading{0.825, true, true, {}, {}, {}},
         MacPowerReading{12.34, {}, {}, {}, {}},
         {},
         StorageReading{100, 0, std::nullopt},
         {{"battery.100.bolt", "电池", "82% · 充电中", std::nullopt},
          {"bolt", "整机功耗", "12.3 W", std::nullopt},
          {"internaldrive", "存储", "可用 0 KB", std::nullopt},
          network}},
        {"plugged in, not charging; power without a load",
         MacBatteryReading{1.0, false, true, {}, {}, {}},
         MacPowerReading{std::nullopt, 20.0, {}, {}, {}},
         {},
         StorageReading{1'000'000'000'000, 612'400'000'000, std::nullopt},
         {{"battery.75", "电池", "100% · 已接电源", std::nullopt}, {"internaldrive", "存储", "可用 612.4 GB", std::nullopt}, network}},
        {"on battery, accessories in order",
         MacBatteryReading{0.4, false, false, {}, {}, {}},
         std::nullopt,
         {pods, mouse, pad, keys, pen},
         std::nullopt,
         {{"battery.75", "电池", "40%", std::nullopt},
          {"airpods", "AirPods Pro", "左 80% · 右 14%", red},
          {"magicmouse", "<b>MX</b> Master", "15%", std::nullopt},
          {"rectangle.and.hand.point.up.left", "触控板", "100%", std::nullopt},
          {"keyboard", "键盘", "50%", std::nullopt},
          {"dot.radiowaves.left.and.right", "Pen", "5%", red},
          network}},
    };
    for (const Case& c : cases) {
        const std::vector<PanelRow> rows = panelRows(c.battery, c.power, c.accessories, c.storage, QStringLiteral("Wi‑Fi"));
        // ASSERT rather than EXPECT, so the loop below never indexes past the end of either list.
        ASSERT_EQ(rows.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].symbol, c.expected[i].symbol) << c.name << " row " << i;
            EXPECT_EQ(rows[i].title, c.expected[i].title) << c.name << " row " << i;
            EXPECT_EQ(rows[i].value, c.expected[i].value) << c.name << " row " << i;
            EXPECT_EQ(rows[i].valueTint, c.expected[i].valueTint) << c.name << " row " << i;
        }
    }
}

TEST(PanelModel, SpeedsAddBothKindsOfLink)
{
    EXPECT_EQ(speedsModel(std::nullopt), (SpeedsModel{0, 0}));
    // Each direction adds both kinds of link: 1000 + 24 = 1024 and 200 + 6 = 206.
    EXPECT_EQ(speedsModel(NetworkReading{1000, 200, 24, 6, 0, 0}), (SpeedsModel{1024, 206}));
}

TEST(PanelModel, HeaderThermalDot)
{
    MacDeviceInfo device;
    device.chip = QStringLiteral("AMD Ryzen 7 7840U");
    device.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    // States 0 to 3 get their own colour; out-of-range states such as -1 and 9 fall back to the
    // green of state 0.
    const std::vector<std::pair<int, QColor>> dots = {{0, ui::color(Palette::green)},    {1, ui::color(Palette::yellow)},
                                                      {2, ui::colors::systemOrange},     {3, ui::colors::systemRed},
                                                      {-1, ui::color(Palette::green)},   {9, ui::color(Palette::green)}};
    for (const auto& [state, dot] : dots) {
        const HeaderModel m = headerModel(device, state);
        EXPECT_EQ(m.thermalDot, dot) << state;
        EXPECT_EQ(m.thermalWord, thermalStateLabel(state)) << state;
        EXPECT_EQ(m.chip, device.chip);
        EXPECT_EQ(m.systemVersion, device.systemVersion);
    }
}

TEST(PanelModel, TopAppsMeasureAgainstTheBusiestAtLeastOneCore)
{
    // Each app has one process and a name equal to its id, so only the CPU share differs between
    // entries.
    auto app = [](const char* id, double cpu) {
        ProcessUsage p;
        p.id = QString::fromLatin1(id);
        p.name = p.id;
        p.cpu = cpu;
        p.processCount = 1;
        return p;
    };
    EXPECT_TRUE(topApps({}).empty());

    // The busiest app (2.5 cores) sets the scale, so 0.6 / 2.5 = 0.24; the shown value is the
    // share times 100 as a percentage, and only three of the four entries come back.
    const auto busy = topApps({app("build", 2.5), app("browser", 0.6), app("editor", 0.1), app("shell", 0.05)});
    ASSERT_EQ(busy.size(), 3u);
    EXPECT_EQ(busy[0].id, "build");
    EXPECT_EQ(busy[0].value, "250%");
    EXPECT_DOUBLE_EQ(busy[0].fraction, 1.0);
    EXPECT_EQ(busy[0].tint, ui::cards::Tone::red);
    EXPECT_EQ(busy[1].value, "60%");
    EXPECT_DOUBLE_EQ(busy[1].fraction, 0.24);
    EXPECT_EQ(busy[1].tint, ui::cards::Tone::yellow);
    EXPECT_EQ(busy[2].tint, ui::cards::Tone::green);

    // Below one core the scale stays one core; the fourth entry is never shown, however busy.
    const auto calm = topApps({app("a", 0.8), app("b", 0.49), app("c", 0.5), app("d", 3.0)});
    ASSERT_EQ(calm.size(), 3u);
    EXPECT_DOUBLE_EQ(calm[0].fraction, 0.8);
    EXPECT_EQ(calm[0].tint, ui::cards::Tone::red);
    EXPECT_EQ(calm[1].tint, ui::cards::Tone::green);
    EXPECT_EQ(calm[2].tint, ui::cards::Tone::yellow);
}

TEST(PanelModel, ButtonForms)
{
    // Equal widths keep the text form; one more in the first argument switches to icons.
    EXPECT_EQ(buttonForm(272, 272), ButtonForm::text);
    EXPECT_EQ(buttonForm(273, 272), ButtonForm::icon);

    auto labels = [](ButtonForm form) {
        QStringList out;
        // A control with no text is written as its bracketed symbol; the tooltip follows the
        // slash.
        for (const PanelControl& c : panelControls(form)) out << (c.text.isEmpty() ? u'[' + c.symbol + u']' : c.text) + u'/' + c.tooltip;
        return out.join(u' ');
    };
    EXPECT_EQ(labels(ButtonForm::text),
              "打开仪表盘/打开仪表盘 [chart.xyaxis.line]/历史趋势 一键体检/一键体检 [bell.badge]/提醒设置 [power]/退出霁岩");
    // Only the first and third controls change between the forms: they gain symbols in place of
    // text.
    EXPECT_EQ(labels(ButtonForm::icon), "[gauge.with.dots.needle.67percent]/打开仪表盘 [chart.xyaxis.line]/历史趋势 "
                                        "[stethoscope]/一键体检 [bell.badge]/提醒设置 [power]/退出霁岩");
}

TEST(PanelModel, PlacementStaysOnTheScreen)
{
    // The expected points follow from centring the 300-wide panel on the anchor, 4 pixels below
    // it, and clamping it into the available area. For example, the strip's centre 1515 gives x
    // 1365, clamped to 1600 - 300 = 1300, and its bottom 52 gives y 56.
    const QRect screen(0, 0, 1600, 1000);
    const QRect topBar(0, 28, 1600, 972);  // a panel of the desktop along the top
    const QSize panel(300, 640);
    struct Case {
        const char* name;
        QRect anchor, available;
        QPoint expected;
    };
    // At the bottom tray the panel's bottom is held at 970, so y = 970 - 640 = 330. A panel taller
    // than the area starts at its top, and on the second screen x = 2000 - 150 and y = 1024 - 640
    // = 384.
    const std::vector<Case> cases = {
        {"under a strip at the top right", QRect(1440, 28, 150, 24), topBar, QPoint(1300, 56)},
        {"centred under a point", QRect(800, 10, 0, 0), screen, QPoint(650, 14)},
        {"held off the left edge", QRect(20, 10, 0, 0), screen, QPoint(0, 14)},
        {"above a tray at the bottom", QRect(1500, 990, 0, 0), QRect(0, 0, 1600, 970), QPoint(1300, 330)},
        {"taller than the screen", QRect(500, 300, 0, 0), QRect(0, 0, 1024, 600), QPoint(350, 0)},
        {"on a second screen", QRect(2000, 500, 0, 0), QRect(1600, 0, 1280, 1024), QPoint(1850, 384)},
    };
    for (const Case& c : cases) {
        const QRect g = panelGeometry(panel, c.anchor, c.available);
        EXPECT_EQ(g.topLeft(), c.expected) << c.name;
        // Placement only moves the panel; its size never changes.
        EXPECT_EQ(g.size(), panel) << c.name;
    }
}

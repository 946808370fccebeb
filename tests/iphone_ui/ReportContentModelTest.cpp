#include "ui/iphone/IPhoneReportContentModel.h"

#include <gtest/gtest.h>

using namespace ui::iphonecheck;
using iphone::IPhoneReport;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

const ReportRow* findRow(const ReportCard& card, const QString& label)
{
    for (const ReportRow& row : card.rows)
        if (row.label == label) return &row;
    return nullptr;
}

QStringList noteTexts(const ReportCard& card)
{
    QStringList texts;
    for (const ReportNote& note : card.notes) texts << note.text;
    return texts;
}

struct HealthCase {
    const char* name;
    std::optional<std::int64_t> design, full;
    std::optional<QString> value;  // none: no gauge
    double fraction;
    Tone color;
    const char* note;  // "" for none
    Tone noteColor;
};

class HealthTest : public ::testing::TestWithParam<HealthCase> {};

}  // namespace

TEST_P(HealthTest, GaugeBarAndNote)
{
    const HealthCase& c = GetParam();
    IPhoneReport report;
    report.designCapacity = c.design;
    report.fullChargeCapacity = c.full;
    const ReportCard card = reportContent(report, false).battery;
    if (!c.value) {
        EXPECT_FALSE(card.health);
        ASSERT_FALSE(card.rows.empty());
        EXPECT_EQ(card.rows.front(), (ReportRow{u("电池健康度"), u("未读取"), std::nullopt}));
        EXPECT_TRUE(card.notes.empty());
    } else {
        ASSERT_TRUE(card.health);
        EXPECT_EQ(card.health->value, *c.value);
        EXPECT_DOUBLE_EQ(card.health->fraction, c.fraction);
        EXPECT_EQ(card.health->color, c.color);
        EXPECT_EQ(findRow(card, u("电池健康度")), nullptr);
        if (*c.note) {
            ASSERT_EQ(card.notes.size(), 1u);
            EXPECT_EQ(card.notes[0].text, u(c.note));
            EXPECT_EQ(card.notes[0].color, c.noteColor);
        } else {
            EXPECT_TRUE(card.notes.empty());
        }
    }
    // The capacity rows that were read show whatever the health.
    EXPECT_EQ(findRow(card, u("设计容量")) != nullptr, c.design.has_value());
    EXPECT_EQ(findRow(card, u("当前满电容量")) != nullptr, c.full.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Battery, HealthTest,
    ::testing::Values(
        HealthCase{"above_design", 4000, 4200, QStringLiteral("105%"), 1.0, Tone::green,
                   "新电池的实际容量常常略高于设计容量，超过 100% 是正常的。", Tone::secondary},
        HealthCase{"orange", 4000, 3000, QStringLiteral("75%"), 0.75, Tone::orange, "低于 80% 时苹果建议更换电池。", Tone::orange},
        HealthCase{"red", 4000, 2600, QStringLiteral("65%"), 0.65, Tone::red, "低于 80% 时苹果建议更换电池。", Tone::orange},
        HealthCase{"exactly_eighty", 4000, 3200, QStringLiteral("80%"), 0.8, Tone::green, "", Tone::secondary},
        HealthCase{"exactly_design", 4000, 4000, QStringLiteral("100%"), 1.0, Tone::green, "", Tone::secondary},
        HealthCase{"seventy_is_orange", 1000, 700, QStringLiteral("70%"), 0.7, Tone::orange, "低于 80% 时苹果建议更换电池。", Tone::orange},
        HealthCase{"design_zero", 0, 3000, std::nullopt, 0, Tone::green, "", Tone::secondary},
        HealthCase{"no_full", 4000, std::nullopt, std::nullopt, 0, Tone::green, "", Tone::secondary},
        HealthCase{"no_design", std::nullopt, 3000, std::nullopt, 0, Tone::green, "", Tone::secondary}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportContentModel, ChargerKinds)
{
    const struct {
        std::optional<QString> name;
        std::optional<QString> kind;
    } cases[] = {
        {QStringLiteral("USB-C PD 20W"), u("USB‑C 快充")},
        {QStringLiteral("MagSafe Charger"), QStringLiteral("MagSafe")},
        {QStringLiteral("Inductive Pad"), u("无线充电")},
        {QStringLiteral("Wireless Stand"), u("无线充电")},
        {QStringLiteral("Acme 20W"), QStringLiteral("Acme 20W")},
        {QStringLiteral("MagSafe PD Duo"), u("USB‑C 快充")},  // "pd" is tested first
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(chargerKind(c.name), c.kind) << c.name.value_or(QStringLiteral("(none)")).toStdString();
    // The kind's hyphen is the non-breaking one.
    EXPECT_TRUE(chargerKind(QStringLiteral("pd"))->contains(QChar(0x2011)));
}

TEST(ReportContentModel, ChargerAndPowerRows)
{
    const struct {
        std::optional<bool> charging;
        std::optional<std::int64_t> watts;
        std::optional<QString> name;
        std::optional<double> voltage, power;
        std::optional<ReportRow> charger, live;
    } cases[] = {
        {true, 20, QStringLiteral("USB-C PD 20W"), std::nullopt, std::nullopt,
         ReportRow{u("正在充电"), u("20 W · USB‑C 快充"), std::nullopt}, std::nullopt},
        {std::nullopt, 20, std::nullopt, 3.85, -1.5, ReportRow{u("已接电源"), u("20 W"), std::nullopt},
         ReportRow{u("实时耗电功率"), QStringLiteral("1.5 W · 3.85 V"), std::nullopt}},
        {false, std::nullopt, QStringLiteral("Acme"), 3.85, 0.0, std::nullopt,
         ReportRow{u("实时充电功率"), QStringLiteral("0.0 W · 3.85 V"), std::nullopt}},
        {true, std::nullopt, std::nullopt, std::nullopt, 2.0, std::nullopt, std::nullopt},
        {true, std::nullopt, std::nullopt, 4.0, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        IPhoneReport report;
        report.isCharging = c.charging;
        report.chargerWatts = c.watts;
        report.chargerName = c.name;
        report.voltage = c.voltage;
        report.batteryPower = c.power;
        const ReportCard card = reportContent(report, false).battery;
        std::optional<ReportRow> charger, live;
        for (const ReportRow& row : card.rows) {
            if (row.label == u("正在充电") || row.label == u("已接电源")) charger = row;
            if (row.label.startsWith(u("实时"))) live = row;
        }
        EXPECT_EQ(charger, c.charger);
        EXPECT_EQ(live, c.live);
    }
}

TEST(ReportContentModel, CountsAndUnits)
{
    IPhoneReport report;
    report.cycleCount = 512;
    report.designCapacity = 3274;
    report.batteryLevel = 87;
    report.profileCount = 2;
    const ReportContentModel model = reportContent(report, false);
    EXPECT_EQ(findRow(model.battery, u("循环次数"))->value, u("512 次"));
    EXPECT_EQ(findRow(model.battery, u("设计容量"))->value, QStringLiteral("3274 mAh"));
    EXPECT_EQ(findRow(model.battery, u("当前电量"))->value, QStringLiteral("87%"));
    EXPECT_EQ(findRow(model.supervision, u("描述文件"))->value, u("2 个"));
}

TEST(ReportContentModel, SupervisionAndOrganization)
{
    const QString name = u("某某科技有限公司");
    const struct {
        std::optional<bool> supervised;
        std::optional<QString> organization;
        bool redact;
        ReportRow supervisedRow, organizationRow;
        Tone tint;
        bool note;
    } cases[] = {
        {true, name, false, {u("监管机"), u("是"), Tone::orange}, {u("管理机构"), name, Tone::orange}, Tone::orange, true},
        {true, name, true, {u("监管机"), u("是"), Tone::orange}, {u("管理机构"), u("已读取，名称隐藏"), Tone::orange}, Tone::orange, true},
        {false, name, false, {u("监管机"), u("否"), Tone::green}, {u("管理机构"), name, Tone::orange}, Tone::orange, true},
        {false, std::nullopt, false, {u("监管机"), u("否"), Tone::green}, {u("管理机构"), u("未读取"), std::nullopt}, Tone::green, false},
        {std::nullopt, std::nullopt, true, {u("监管机"), u("未读取"), std::nullopt}, {u("管理机构"), u("未读取"), std::nullopt}, Tone::green, false},
    };
    for (const auto& c : cases) {
        IPhoneReport report;
        report.isSupervised = c.supervised;
        report.managingOrganization = c.organization;
        const ReportContentModel model = reportContent(report, c.redact);
        const ReportCard& card = model.supervision;
        ASSERT_GE(card.rows.size(), 2u);
        EXPECT_EQ(card.rows[0], c.supervisedRow);
        EXPECT_EQ(card.rows[1], c.organizationRow);
        EXPECT_EQ(card.tint, c.tint);
        EXPECT_EQ(card.notes.size(), c.note ? 1u : 0u);
        if (c.note) {
            EXPECT_EQ(card.notes[0].color, Tone::orange);
        }
        // The hidden name appears nowhere in what the share picture shows.
        if (c.redact && c.organization) {
            EXPECT_FALSE(model.texts().join(u'|').contains(*c.organization));
        }
    }
}

TEST(ReportContentModel, ChipKindRow)
{
    IPhoneReport report;
    EXPECT_EQ(findRow(reportContent(report, false).supervision, u("芯片类型")), nullptr);
    report.isProductionChip = true;
    EXPECT_EQ(*findRow(reportContent(report, false).supervision, u("芯片类型")), (ReportRow{u("芯片类型"), u("量产机"), Tone::green}));
    report.isProductionChip = false;
    EXPECT_EQ(*findRow(reportContent(report, false).supervision, u("芯片类型")), (ReportRow{u("芯片类型"), u("工程样机"), Tone::red}));
}

TEST(ReportContentModel, Stability)
{
    const struct {
        std::int64_t panics, recent;
        Tone dot;
        std::optional<QString> recentRow;
    } cases[] = {
        {5, 2, Tone::red, u("2 次")},
        {3, 0, Tone::orange, std::nullopt},
        {0, 0, Tone::green, std::nullopt},
    };
    for (const auto& c : cases) {
        IPhoneReport report;
        report.crashLogs = iphone::CrashLogSummary{c.panics, c.recent, 0, 0, std::nullopt};
        const ReportCard card = reportContent(report, false).stability;
        EXPECT_EQ(card.rows[0], (ReportRow{u("死机重启（内核崩溃）"), QString::number(c.panics) + u(" 次"), c.dot}));
        const ReportRow* recent = findRow(card, u("其中最近 30 天"));
        EXPECT_EQ(recent ? std::optional(recent->value) : std::nullopt, c.recentRow);
        EXPECT_EQ(findRow(card, u("系统重置"))->value, u("0 次"));
        EXPECT_EQ(findRow(card, u("App 闪退"))->value, u("0 次"));
        EXPECT_EQ(noteTexts(card), QStringList{u("日志仅反映设备保留的记录，无法据此确认故障原因。")});
    }

    IPhoneReport none;
    const ReportCard empty = reportContent(none, false).stability;
    EXPECT_TRUE(empty.rows.empty());
    ASSERT_EQ(empty.notes.size(), 1u);
    EXPECT_EQ(empty.notes[0], (ReportNote{u("没能读到崩溃日志"), Tone::secondary, true}));

    IPhoneReport dated;
    dated.crashLogs = iphone::CrashLogSummary{0, 0, 0, 0, Date::fromUnix(1'700'000'000)};
    const QStringList notes = noteTexts(reportContent(dated, false).stability);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].startsWith(u("最早读到的日志：2023")));
}

TEST(ReportContentModel, Cameras)
{
    IPhoneReport report;
    ReportCard card = reportContent(report, false).cameras;
    EXPECT_TRUE(card.rows.empty());
    EXPECT_EQ(noteTexts(card), QStringList{u("没能读到摄像头信息")});

    report.cameras = {{QStringLiteral("Back Wide"), true}, {QStringLiteral("Front"), false}};
    card = reportContent(report, false).cameras;
    ASSERT_EQ(card.rows.size(), 2u);
    EXPECT_EQ(card.rows[0], (ReportRow{QStringLiteral("Back Wide"), u("已识别"), Tone::green}));
    EXPECT_EQ(card.rows[1], (ReportRow{QStringLiteral("Front"), u("未识别"), Tone::red}));
    ASSERT_EQ(card.notes.size(), 1u);
    EXPECT_EQ(card.notes[0].color, Tone::red);

    report.cameras = {{QStringLiteral("Back Wide"), true}};
    EXPECT_TRUE(reportContent(report, false).cameras.notes.empty());
}

TEST(ReportContentModel, StorageAndDevice)
{
    const struct {
        std::optional<std::int64_t> capacity;
        std::optional<QString> vendor, cell;
        std::optional<QString> capacityText;
        QString flash;
    } storage[] = {
        {0, std::nullopt, std::nullopt, QStringLiteral("0 KB"), u("未读取")},
        {128'000'000'000, QStringLiteral("Kioxia"), QStringLiteral("TLC"), QStringLiteral("128 GB"), u("Kioxia · TLC")},
        {std::nullopt, std::nullopt, QStringLiteral("TLC"), std::nullopt, QStringLiteral("TLC")},
    };
    for (const auto& c : storage) {
        IPhoneReport report;
        report.flashCapacity = c.capacity;
        report.flashVendor = c.vendor;
        report.flashCellType = c.cell;
        const ReportCard card = reportContent(report, false).storage;
        const ReportRow* capacity = findRow(card, u("容量"));
        EXPECT_EQ(capacity ? std::optional(capacity->value) : std::nullopt, c.capacityText);
        EXPECT_EQ(findRow(card, u("闪存颗粒"))->value, c.flash);
    }

    const struct {
        std::optional<QString> part;
        std::optional<bool> activated;
        std::vector<ReportRow> rows;
    } device[] = {
        {QStringLiteral("MLPF3CH/A"), true,
         {{u("型号号码"), QStringLiteral("MLPF3CH/A"), std::nullopt}, {u("销售地区"), u("中国大陆"), std::nullopt},
          {u("机器类型"), u("未知"), std::nullopt}, {u("激活状态"), u("已激活"), std::nullopt}}},
        {QStringLiteral("FLPF3CH/A"), false,
         {{u("型号号码"), QStringLiteral("FLPF3CH/A"), std::nullopt}, {u("销售地区"), u("中国大陆"), std::nullopt},
          {u("机器类型"), u("官方翻新机"), std::nullopt}, {u("激活状态"), u("未激活"), std::nullopt}}},
        {QStringLiteral("MLPF3"), std::nullopt,
         {{u("型号号码"), QStringLiteral("MLPF3"), std::nullopt}, {u("机器类型"), u("未知"), std::nullopt},
          {u("激活状态"), u("未读取"), std::nullopt}}},
        {std::nullopt, std::nullopt, {{u("型号号码"), u("未读取"), std::nullopt}, {u("激活状态"), u("未读取"), std::nullopt}}},
    };
    for (const auto& c : device) {
        IPhoneReport report;
        report.partNumber = c.part;
        report.isActivated = c.activated;
        EXPECT_EQ(reportContent(report, false).device.rows, c.rows) << c.part.value_or(QString()).toStdString();
    }
}

TEST(ReportContentModel, ChipRowsOnlyForValuesRead)
{
    IPhoneReport report;
    EXPECT_TRUE(reportContent(report, false).chip.rows.empty());
    report.chipName = QStringLiteral("A15");
    report.language = QStringLiteral("zh-Hans");
    const std::vector<ReportRow> rows{{u("芯片"), QStringLiteral("A15"), std::nullopt}, {u("系统语言"), QStringLiteral("zh-Hans"), std::nullopt}};
    EXPECT_EQ(reportContent(report, false).chip.rows, rows);
    EXPECT_EQ(reportContent(report, false).chip.tint, Tone::paletteOrange);
}

TEST(ReportContentModel, ShareExtrasOnlyWhenRedacted)
{
    IPhoneReport report;
    report.productName = QStringLiteral("iPhone 13");
    report.readAt = Date::fromUnix(1'700'000'000);
    const ReportContentModel tab = reportContent(report, false);
    EXPECT_EQ(tab.systemText, u("系统版本未读取"));
    EXPECT_FALSE(tab.readDate);
    EXPECT_FALSE(tab.byline);
    report.iosVersion = QStringLiteral("17.5");
    const ReportContentModel share = reportContent(report, true);
    EXPECT_EQ(share.systemText, QStringLiteral("iOS 17.5"));
    ASSERT_TRUE(share.readDate);
    EXPECT_TRUE(share.readDate->startsWith(QStringLiteral("2023")));
    EXPECT_FALSE(share.readDate->contains(u':'));  // a day, no time
    EXPECT_TRUE(share.byline);
}

#include "ui/iphone/IPhoneReportContentModel.h"

#include "iphone/link/Plausible.h"
#include "monitor/Formatters.h"
#include "platform/ByteCount.h"
#include "platform/DateText.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"
#include "readings/ModelTables.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace ui::iphonecheck {

using iphone::IPhoneReport;

QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::green: return color(Palette::green);
    case Tone::blue: return color(Palette::blue);
    case Tone::purple: return color(Palette::purple);
    case Tone::yellow: return color(Palette::yellow);
    case Tone::paletteOrange: return color(Palette::orange);
    case Tone::orange: return colors::systemOrange;
    case Tone::red: return colors::systemRed;
    case Tone::secondary: return colors::secondaryText;
    }
    return colors::primaryText;
}

namespace {

QString number(std::int64_t n) { return QString::number(qlonglong(n)); }
QString times(std::int64_t n) { return number(n) + L(" 次"); }
QString pieces(std::int64_t n) { return number(n) + L(" 个"); }
QString mAh(std::int64_t n) { return number(n) + QStringLiteral(" mAh"); }
QString notRead() { return L("未读取"); }
QString dayText(Date date) { return platform::dateText(date, platform::DateStyle::date); }

ReportCard batteryCard(const IPhoneReport& r)
{
    ReportCard card{L("电池"), QStringLiteral("battery.100"), Tone::green, {}, {}, {}};
    const std::optional<double> ratio = iphone::plausible::batteryHealth(r.designCapacity, r.fullChargeCapacity);
    if (ratio) {
        const Tone tone = *ratio >= 0.8 ? Tone::green : *ratio >= 0.7 ? Tone::orange : Tone::red;
        card.health = HealthGauge{percentText(*ratio, 0), L("电池健康度（当前满电容量 ÷ 设计容量）"), std::min(1.0, *ratio), tone};
    } else {
        card.rows.push_back({L("电池健康度"), notRead(), std::nullopt});
    }
    if (r.cycleCount) card.rows.push_back({L("循环次数"), times(*r.cycleCount), std::nullopt});
    if (r.designCapacity) card.rows.push_back({L("设计容量"), mAh(*r.designCapacity), std::nullopt});
    if (r.fullChargeCapacity) card.rows.push_back({L("当前满电容量"), mAh(*r.fullChargeCapacity), std::nullopt});
    if (r.batteryLevel) card.rows.push_back({L("当前电量"), number(*r.batteryLevel) + QStringLiteral("%"), std::nullopt});
    if (r.chargerWatts) {
        QString value = number(*r.chargerWatts) + L(" W");
        if (const auto kind = chargerKind(r.chargerName)) value += QStringLiteral(" · ") + *kind;
        card.rows.push_back({r.isCharging.value_or(false) ? L("正在充电") : L("已接电源"), value, std::nullopt});
    }
    if (r.voltage && r.batteryPower) {
        const double power = *r.batteryPower;
        card.rows.push_back({power < 0 ? L("实时耗电功率") : L("实时充电功率"),
                             platform::formatFixed(std::fabs(power), 1) + QStringLiteral(" W · ") +
                                 platform::formatFixed(*r.voltage, 2) + QStringLiteral(" V"),
                             std::nullopt});
    }
    if (ratio && *ratio > 1)
        card.notes.push_back({L("新电池的实际容量常常略高于设计容量，超过 100% 是正常的。"), Tone::secondary, false});
    else if (ratio && *ratio < 0.8)
        card.notes.push_back({L("低于 80% 时苹果建议更换电池。"), Tone::orange, false});
    return card;
}

ReportCard supervisionCard(const IPhoneReport& r, bool redact)
{
    const bool flagged = r.isSupervised.value_or(false) || r.managingOrganization.has_value();
    ReportCard card{L("监管与管理"), QStringLiteral("lock.shield"), flagged ? Tone::orange : Tone::green, {}, {}, {}};
    if (!r.isSupervised)
        card.rows.push_back({L("监管机"), notRead(), std::nullopt});
    else
        card.rows.push_back({L("监管机"), *r.isSupervised ? L("是") : L("否"), *r.isSupervised ? Tone::orange : Tone::green});
    card.rows.push_back({L("管理机构"), organizationText(r, redact),
                         r.managingOrganization ? std::optional(Tone::orange) : std::nullopt});
    if (r.profileCount) card.rows.push_back({L("描述文件"), pieces(*r.profileCount), std::nullopt});
    if (r.isProductionChip)
        card.rows.push_back({L("芯片类型"), *r.isProductionChip ? L("量产机") : L("工程样机"),
                             *r.isProductionChip ? Tone::green : Tone::red});
    if (flagged)
        card.notes.push_back({L("读到了监管或机构信息。购买前建议在 iPhone 的系统设置里确认当前管理状态。"), Tone::orange, false});
    return card;
}

ReportCard stabilityCard(const IPhoneReport& r)
{
    ReportCard card{L("稳定性"), QStringLiteral("waveform.path.ecg"), Tone::blue, {}, {}, {}};
    if (!r.crashLogs) {
        card.notes.push_back({L("没能读到崩溃日志"), Tone::secondary, true});
        return card;
    }
    const iphone::CrashLogSummary& logs = *r.crashLogs;
    const Tone dot = logs.recentKernelPanics >= 1 ? Tone::red : logs.kernelPanics >= 1 ? Tone::orange : Tone::green;
    card.rows.push_back({L("死机重启（内核崩溃）"), times(logs.kernelPanics), dot});
    if (logs.recentKernelPanics >= 1) card.rows.push_back({L("其中最近 30 天"), times(logs.recentKernelPanics), std::nullopt});
    card.rows.push_back({L("系统重置"), times(logs.systemResets), std::nullopt});
    card.rows.push_back({L("App 闪退"), times(logs.appCrashes), std::nullopt});
    if (logs.oldest) card.notes.push_back({L("最早读到的日志：") + dayText(*logs.oldest), Tone::secondary, false});
    card.notes.push_back({L("日志仅反映设备保留的记录，无法据此确认故障原因。"), Tone::secondary, false});
    return card;
}

ReportCard camerasCard(const IPhoneReport& r)
{
    ReportCard card{L("摄像头模组"), QStringLiteral("camera"), Tone::purple, {}, {}, {}};
    if (r.cameras.isEmpty()) {
        card.notes.push_back({L("没能读到摄像头信息"), Tone::secondary, true});
        return card;
    }
    bool unrecognized = false;
    for (const iphone::CameraModule& module : r.cameras) {
        card.rows.push_back({module.name, module.isRecognized ? L("已识别") : L("未识别"),
                             module.isRecognized ? Tone::green : Tone::red});
        unrecognized = unrecognized || !module.isRecognized;
    }
    if (unrecognized)
        card.notes.push_back({L("建议在 iPhone 上实测摄像头。模组识别结果无法确认零件是否原装。"), Tone::red, false});
    return card;
}

ReportCard storageCard(const IPhoneReport& r)
{
    ReportCard card{L("存储"), QStringLiteral("internaldrive"), Tone::yellow, {}, {}, {}};
    if (r.flashCapacity)
        card.rows.push_back({L("容量"), platform::byteCountText(*r.flashCapacity, platform::ByteCountStyle::File), std::nullopt});
    QStringList parts;
    if (r.flashVendor) parts << *r.flashVendor;
    if (r.flashCellType) parts << *r.flashCellType;
    const QString joined = parts.join(QStringLiteral(" · "));
    card.rows.push_back({L("闪存颗粒"), joined.isEmpty() ? notRead() : joined, std::nullopt});
    return card;
}

ReportCard deviceCard(const IPhoneReport& r)
{
    ReportCard card{L("整机信息"), QStringLiteral("iphone"), Tone::blue, {}, {}, {}};
    if (r.partNumber) {
        card.rows.push_back({L("型号号码"), *r.partNumber, std::nullopt});
        if (const auto region = regionName(*r.partNumber)) card.rows.push_back({L("销售地区"), *region, std::nullopt});
        card.rows.push_back({L("机器类型"), unitKind(*r.partNumber).value_or(L("未知")), std::nullopt});
    } else {
        card.rows.push_back({L("型号号码"), notRead(), std::nullopt});
    }
    card.rows.push_back({L("激活状态"), !r.isActivated ? notRead() : *r.isActivated ? L("已激活") : L("未激活"), std::nullopt});
    return card;
}

ReportCard chipCard(const IPhoneReport& r)
{
    ReportCard card{L("芯片与通信"), QStringLiteral("cpu"), Tone::paletteOrange, {}, {}, {}};
    const std::pair<const char*, const std::optional<QString>*> values[] = {
        {"芯片", &r.chipName},        {"主板型号", &r.boardModel}, {"基带固件", &r.basebandVersion},
        {"SIM 卡", &r.simStatus},     {"系统语言", &r.language},
    };
    for (const auto& [label, value] : values)
        if (*value) card.rows.push_back({L(label), **value, std::nullopt});
    return card;
}

}  // namespace

std::optional<QString> chargerKind(const std::optional<QString>& chargerName)
{
    if (!chargerName) return std::nullopt;
    const QString lower = chargerName->toLower();
    if (lower.contains(QStringLiteral("pd"))) return L("USB‑C 快充");
    if (lower.contains(QStringLiteral("magsafe"))) return QStringLiteral("MagSafe");
    if (lower.contains(QStringLiteral("wireless")) || lower.contains(QStringLiteral("inductive"))) return L("无线充电");
    return *chargerName;
}

QString organizationText(const IPhoneReport& report, bool redactOrganization)
{
    if (!report.managingOrganization) return notRead();
    return redactOrganization ? L("已读取，名称隐藏") : *report.managingOrganization;
}

ReportContentModel reportContent(const IPhoneReport& report, bool redactOrganization)
{
    ReportContentModel model;
    model.productName = report.productName;
    model.systemText = report.iosVersion ? QStringLiteral("iOS ") + *report.iosVersion : L("系统版本未读取");
    if (redactOrganization) model.readDate = dayText(report.readAt);
    model.battery = batteryCard(report);
    model.supervision = supervisionCard(report, redactOrganization);
    model.stability = stabilityCard(report);
    model.cameras = camerasCard(report);
    model.storage = storageCard(report);
    model.device = deviceCard(report);
    model.chip = chipCard(report);
    model.byline = redactOrganization;
    return model;
}

QStringList ReportContentModel::texts() const
{
    QStringList all{productName, systemText};
    if (readDate) all << *readDate;
    for (const ReportCard* card : {&battery, &supervision, &stability, &cameras, &storage, &device, &chip}) {
        all << card->title;
        if (card->health) all << card->health->value << card->health->caption;
        for (const ReportRow& row : card->rows) all << row.label << row.value;
        for (const ReportNote& note : card->notes) all << note.text;
    }
    if (byline) all << L("霁岩");
    return all;
}

}  // namespace ui::iphonecheck

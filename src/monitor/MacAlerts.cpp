#include "monitor/MacAlerts.h"

#include "monitor/Formatters.h"
#include "platform/ByteCount.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kEventIDKey = QStringLiteral("kestrova.eventID");

struct Rule {
    const char* switchKey;
    bool lowerIsWorse;  // storage: the smallest value is the worst, and it holds below the threshold
    double sustain;
    double cooldown;
};

Rule ruleOf(AlertKind kind)
{
    switch (kind) {
    case AlertKind::cpu: return {"alerts.cpu", false, 60, 1800};
    case AlertKind::memory: return {"alerts.memory", false, 30, 1800};
    case AlertKind::storage: return {"alerts.storage", true, 0, 86400};
    case AlertKind::thermal: return {"alerts.thermal", false, 0, 1800};
    case AlertKind::temperature: return {"alerts.temperature", false, 30, 1800};
    }
    return {"", false, 0, 0};
}

// The settings are outside data: a hand-edited threshold may be anything, so the whole-number text
// is held inside the 64-bit range instead of converting out of range.
QString wholeNumberText(double value)
{
    if (std::isnan(value)) return QStringLiteral("0");
    constexpr double top = 9223372036854775807.0;  // rounds to 2^63
    if (value >= top) return QString::number(std::numeric_limits<qint64>::max());
    if (value <= -top) return QString::number(std::numeric_limits<qint64>::min());
    return QString::number(qint64(std::trunc(value)));
}

QString processClause(const std::optional<ProcessUsage>& top)
{
    if (!top || top->name.isEmpty()) return {};
    return L("，同时采样到 ") + top->name + L("（") + percentText(top->cpu, 0) + L("）");
}

QString memoryProcessClause(const std::optional<ProcessUsage>& top)
{
    if (!top || top->name.isEmpty()) return {};
    return L("，同时采样到 ") + top->name + L("（") +
           platform::byteCountText(top->memory, platform::ByteCountStyle::Memory) + L("）");
}

}  // namespace

MacAlerts::MacAlerts(platform::Settings& settings, platform::Notifier* notifier, const platform::Clock& clock,
                     int32_t ownPid, QObject* parent)
    : QObject(parent), settings_(settings), notifier_(notifier), clock_(clock), ownPid_(ownPid)
{
    registerDefaults(settings_);
    if (notifier_)
        connect(notifier_, &platform::Notifier::activated, this,
                [this](const QString&, const QVariantMap& userInfo) { handleActivation(userInfo); });
}

MacAlerts::~MacAlerts() = default;

void MacAlerts::registerDefaults(platform::Settings& settings)
{
    settings.registerDefaults({
        {QStringLiteral("alerts.enabled"), true},
        {QStringLiteral("alerts.cpu"), true},
        {QStringLiteral("alerts.cpuThreshold"), 90.0},
        {QStringLiteral("alerts.memory"), true},
        {QStringLiteral("alerts.storage"), true},
        {QStringLiteral("alerts.storageThreshold"), 10.0},
        {QStringLiteral("alerts.thermal"), true},
        {QStringLiteral("alerts.temperature"), true},
        {QStringLiteral("alerts.temperatureThreshold"), 95.0},
        {QStringLiteral("alerts.accessory"), true},
    });
}

QString MacAlerts::identifier(Kind kind) { return QStringLiteral("kestrova.") + alertKindName(kind); }

void MacAlerts::evaluateReadings(const AlertReadings& readings)
{
    Date now = clock_.now();
    evaluate(makeAlertSnapshot(readings, now, ownPid_), now);
}

void MacAlerts::evaluate(const AlertSnapshot& s, Date now)
{
    if (!settings_.boolValue(QStringLiteral("alerts.enabled"))) {
        conditions_.clear();
        return;
    }
    for (Kind kind : allAlertKinds) {
        const Rule rule = ruleOf(kind);
        std::optional<double> value;
        double threshold = 2;
        std::optional<QString> topApp;
        switch (kind) {
        case Kind::cpu:
            value = s.cpu;
            threshold = settings_.doubleValue(QStringLiteral("alerts.cpuThreshold")) / 100;
            if (s.topCPU) topApp = s.topCPU->name;
            break;
        case Kind::memory:
            if (s.memoryPressureLevel) value = double(*s.memoryPressureLevel);
            if (s.topMemory) topApp = s.topMemory->name;
            break;
        case Kind::storage:
            value = s.storageFreeFraction;
            threshold = settings_.doubleValue(QStringLiteral("alerts.storageThreshold")) / 100;
            break;
        case Kind::thermal:
            value = double(s.thermalLevel);
            if (s.topCPU) topApp = s.topCPU->name;
            break;
        case Kind::temperature:
            value = s.cpuTemperature;
            threshold = settings_.doubleValue(QStringLiteral("alerts.temperatureThreshold"));
            if (s.topCPU) topApp = s.topCPU->name;
            break;
        }

        // A threshold that is not a number compares false either way, so its kind never holds.
        const bool holds = settings_.boolValue(QLatin1String(rule.switchKey)) && value && std::isfinite(*value) &&
                           (rule.lowerIsWorse ? *value < threshold : *value >= threshold);
        if (!holds) {
            conditions_.erase(kind);
            continue;
        }

        Observation observation{now, now, *value, threshold};
        if (auto it = conditions_.find(kind); it != conditions_.end()) {
            const Observation& old = it->second;
            const double gap = now - old.lastSample;
            if (old.threshold == threshold && gap >= 0 && gap <= 5) {
                observation.since = old.since;
                observation.extreme = rule.lowerIsWorse ? std::min(old.extreme, *value) : std::max(old.extreme, *value);
            }
        }
        conditions_[kind] = observation;

        const double duration = now - observation.since;
        if (!(duration >= rule.sustain)) continue;
        if (auto sent = lastSent_.find(kind); sent != lastSent_.end()) {
            const double since = now - sent->second;
            if (since >= 0 && since < rule.cooldown) continue;
        }

        lastSent_[kind] = now;
        MacAlertEvent event;
        event.id = platform::newUuid();
        event.kind = kind;
        event.triggeredAt = now;
        event.observedDuration = duration;
        event.extreme = observation.extreme;
        event.threshold = observation.threshold;
        event.cpu = s.cpu;
        event.memoryUsedFraction = s.memoryUsedFraction;
        event.memoryPressureLevel = s.memoryPressureLevel;
        event.storageFreeFraction = s.storageFreeFraction;
        event.thermalLevel = s.thermalLevel;
        event.cpuTemperature = s.cpuTemperature;
        event.topApp = topApp;
        // The event is recorded first, so it is kept whatever becomes of the notification.
        if (onEvent) onEvent(event);

        Message message;
        switch (kind) {
        case Kind::cpu: message = cpuMessage(s, threshold); break;
        case Kind::memory: message = memoryMessage(s); break;
        case Kind::storage: message = storageMessage(*value); break;
        case Kind::thermal: message = thermalMessage(s); break;
        case Kind::temperature: message = temperatureMessage(s, *value, threshold); break;
        }
        post(identifier(kind), message.title, message.body, event.id);
    }
}

void MacAlerts::checkAccessories(const std::vector<AccessoryBattery>& accessories)
{
    // Re-arming comes first and needs no setting, so a charged accessory is re-armed even while
    // alerts are off.
    for (const AccessoryBattery& a : accessories)
        if (a.parts.empty() || a.lowestLevel() >= 0.3) lowAccessories_.remove(a.name);

    if (!settings_.boolValue(QStringLiteral("alerts.enabled")) ||
        !settings_.boolValue(QStringLiteral("alerts.accessory")) || accessories.empty())
        return;
    for (const AccessoryBattery& a : accessories) {
        if (a.parts.empty() || !(a.lowestLevel() < 0.15) || lowAccessories_.contains(a.name)) continue;
        lowAccessories_.insert(a.name);
        Message message = accessoryMessage(a);
        post(QStringLiteral("kestrova.accessory.") + a.name, message.title, message.body, std::nullopt);
    }
}

void MacAlerts::sendTestNotification()
{
    post(QStringLiteral("kestrova.test"), L("霁岩提醒已开启"), L("当 CPU、内存、存储或温度出现异常时，会在这里提醒你。"),
         std::nullopt);
}

void MacAlerts::post(const QString& identifier, const QString& title, const QString& body,
                     const std::optional<QUuid>& eventID)
{
    platform::Notification n{identifier, title, body, {}};
    if (eventID) n.userInfo.insert(kEventIDKey, platform::uuidText(*eventID));
    if (notifier_) notifier_->post(n);
}

void MacAlerts::handleActivation(const QVariantMap& userInfo)
{
    std::optional<QUuid> id;
    QVariant value = userInfo.value(kEventIDKey);
    if (value.typeId() == QMetaType::QString) id = platform::uuidFromText(value.toString());
    if (onOpen) onOpen(id);
}

MacAlerts::Message MacAlerts::cpuMessage(const AlertSnapshot& s, double thresholdFraction)
{
    // The setting is stored in percent and divided by 100; undo that division's binary error first, or a
    // threshold of 29 (0.29 × 100 = 28.999…) would be truncated to 28.
    double percent = thresholdFraction * 100;
    if (const double nearest = std::round(percent); std::abs(percent - nearest) < 1e-9) percent = nearest;
    return {L("CPU 占用持续偏高"), L("已经超过 ") + wholeNumberText(percent) + L("% 一分钟了") +
                                       processClause(s.topCPU) + L("。电脑可能会发热、变卡。")};
}

MacAlerts::Message MacAlerts::memoryMessage(const AlertSnapshot& s)
{
    return {L("内存压力紧张"),
            L("内存快不够用了") + memoryProcessClause(s.topMemory) + L("。退出不用的 App 或浏览器标签页会流畅很多。")};
}

MacAlerts::Message MacAlerts::storageMessage(double freeFraction)
{
    return {L("存储空间不足"), L("只剩 ") + percentText(freeFraction, 0) +
                                   L(" 可用空间。空间太少会影响系统更新和运行速度，建议清理一下。")};
}

MacAlerts::Message MacAlerts::thermalMessage(const AlertSnapshot& s)
{
    return {L("Mac 温度偏高"),
            L("系统已经开始降频散热") + processClause(s.topCPU) + L("。可以关掉高负载的任务，保持出风口通畅。")};
}

MacAlerts::Message MacAlerts::temperatureMessage(const AlertSnapshot& s, double temperature, double threshold)
{
    return {L("CPU 温度 ") + platform::formatFixed(temperature, 0) + L("°C"),
            L("已经超过 ") + wholeNumberText(threshold) + L("°C 半分钟了") + processClause(s.topCPU) + L("。")};
}

MacAlerts::Message MacAlerts::accessoryMessage(const AccessoryBattery& a)
{
    return {a.name + L(" 电量低"), L("还剩 ") + a.levelText() + L("，记得充电。")};
}

#include "history/AlertEventSummaryModel.h"

#include "history/HistoryChartScale.h"
#include "monitor/Formatters.h"
#include "platform/DateText.h"
#include "platform/DurationText.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"

#include <limits>

namespace history {

QString eventTitle(AlertKind kind)
{
    switch (kind) {
    case AlertKind::cpu: return L("CPU 占用持续偏高");
    case AlertKind::memory: return L("内存压力紧张");
    case AlertKind::storage: return L("存储空间不足");
    case AlertKind::thermal: return L("Mac 温度偏高");
    case AlertKind::temperature: return L("CPU 温度过高");
    }
    return {};
}

QString eventSymbol(AlertKind kind)
{
    switch (kind) {
    case AlertKind::cpu: return QStringLiteral("cpu");
    case AlertKind::memory: return QStringLiteral("memorychip");
    case AlertKind::storage: return QStringLiteral("internaldrive");
    case AlertKind::thermal:
    case AlertKind::temperature: return QStringLiteral("thermometer.medium");
    }
    return {};
}

QString eventValueText(AlertKind kind, double value)
{
    switch (kind) {
    case AlertKind::cpu:
    case AlertKind::storage: return percentText(value, 1);
    case AlertKind::memory:
        if (auto level = wholeLevel(value)) return pressureLevelName(*level);
        return QStringLiteral("—");
    case AlertKind::thermal:
        if (auto level = wholeLevel(value)) {
            // Levels beyond int are no known state either.
            const bool fits = *level >= std::numeric_limits<int>::min() && *level <= std::numeric_limits<int>::max();
            return thermalStateLabel(fits ? int(*level) : -1);
        }
        return QStringLiteral("—");
    case AlertKind::temperature: return platform::formatFixed(value, 1) + QStringLiteral("°C");
    }
    return {};
}

QString durationText(double seconds, const QLocale& locale)
{
    // The event log is read back from disk, so anything may arrive here; a negative or absurd span
    // has no text rather than a sign.
    if (!(seconds >= 0 && seconds <= 1e12)) return QStringLiteral("—");
    return platform::durationText(seconds, platform::DurationUnits::hoursMinutesSeconds, locale);
}

AlertEventSummaryModel alertEventSummary(const MacAlertEvent& event, const QLocale& locale)
{
    const QString missing = L("未读到");
    auto percent0 = [&](const std::optional<double>& v) { return v ? percentText(*v, 0) : missing; };

    AlertEventSummaryModel m;
    m.symbol = eventSymbol(event.kind);
    m.title = eventTitle(event.kind);
    m.timeText = platform::dateText(event.triggeredAt, platform::DateStyle::dateTimeSeconds, locale);
    m.facts = {{{event.kind == AlertKind::storage ? L("观测到的最低值") : L("观测到的最高值"),
                 eventValueText(event.kind, event.extreme), true},
                {L("触发阈值"), eventValueText(event.kind, event.threshold), false},
                {L("提醒前观测时长"), durationText(event.observedDuration, locale), false}}};
    const bool thermalFits = event.thermalLevel >= std::numeric_limits<int>::min() &&
                             event.thermalLevel <= std::numeric_limits<int>::max();
    m.readings = {{{QStringLiteral("CPU"), percent0(event.cpu)},
                   {L("内存占用"), percent0(event.memoryUsedFraction)},
                   {L("内存压力"), event.memoryPressureLevel ? pressureLevelName(*event.memoryPressureLevel) : missing},
                   {L("发热状态"), thermalStateLabel(thermalFits ? int(event.thermalLevel) : -1)},
                   {L("可用存储比例"), percent0(event.storageFreeFraction)},
                   {L("CPU 最高温度"), event.cpuTemperature
                                           ? platform::formatFixed(*event.cpuTemperature, 1) + QStringLiteral("°C")
                                           : missing}}};
    if (event.topApp) m.topApp = AlertEventSummaryModel::Reading{L("同时采样到的高占用进程"), *event.topApp};
    m.note = L("仅反映当时可读取的采样。时长记录到提醒触发为止，无法据此确定异常原因。");
    return m;
}

}  // namespace history

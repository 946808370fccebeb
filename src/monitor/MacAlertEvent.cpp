#include "monitor/MacAlertEvent.h"

#include "monitor/ReadingRanges.h"
#include "monitor/RecordJson.h"
#include "platform/Uuid.h"

using namespace recordjson;

namespace {

// The time and the readings of the moment, each inside its quantity's range. The threshold is left as
// it is: it comes from the settings, which may hold anything, and the alert engine fires and logs it as
// it is. Levels outside their names are shown as unknown already.
bool readingsInRange(const MacAlertEvent& e)
{
    namespace range = readingrange;
    using range::absentOr;
    bool extreme = true;
    switch (e.kind) {
    case AlertKind::cpu:
    case AlertKind::storage: extreme = range::fraction(e.extreme); break;
    case AlertKind::temperature: extreme = range::celsius(e.extreme); break;
    case AlertKind::memory:
    case AlertKind::thermal: break;
    }
    return extreme && range::time(e.triggeredAt.seconds) && absentOr(e.cpu, range::fraction) &&
           absentOr(e.memoryUsedFraction, range::fraction) && absentOr(e.storageFreeFraction, range::fraction) &&
           absentOr(e.cpuTemperature, range::celsius);
}

}  // namespace

QString alertKindName(AlertKind kind)
{
    switch (kind) {
    case AlertKind::cpu: return QStringLiteral("cpu");
    case AlertKind::memory: return QStringLiteral("memory");
    case AlertKind::storage: return QStringLiteral("storage");
    case AlertKind::thermal: return QStringLiteral("thermal");
    case AlertKind::temperature: return QStringLiteral("temperature");
    }
    return {};
}

std::optional<AlertKind> alertKindFromName(const QString& name)
{
    for (AlertKind k : allAlertKinds)
        if (alertKindName(k) == name) return k;
    return std::nullopt;
}

std::optional<QJsonObject> eventToJson(const MacAlertEvent& e)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), platform::uuidText(e.id));
    o.insert(QStringLiteral("kind"), alertKindName(e.kind));
    bool ok = putDouble(o, QStringLiteral("triggeredAt"), e.triggeredAt.seconds);
    ok = ok && putDouble(o, QStringLiteral("observedDuration"), e.observedDuration);
    ok = ok && putDouble(o, QStringLiteral("extreme"), e.extreme);
    ok = ok && putDouble(o, QStringLiteral("threshold"), e.threshold);
    ok = ok && putDouble(o, QStringLiteral("cpu"), e.cpu);
    ok = ok && putDouble(o, QStringLiteral("memoryUsedFraction"), e.memoryUsedFraction);
    putInt(o, QStringLiteral("memoryPressureLevel"), e.memoryPressureLevel);
    ok = ok && putDouble(o, QStringLiteral("storageFreeFraction"), e.storageFreeFraction);
    putInt(o, QStringLiteral("thermalLevel"), e.thermalLevel);
    ok = ok && putDouble(o, QStringLiteral("cpuTemperature"), e.cpuTemperature);
    putString(o, QStringLiteral("topApp"), e.topApp);
    if (!ok) return std::nullopt;
    return o;
}

std::optional<MacAlertEvent> eventFromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    MacAlertEvent e;

    QJsonValue id = o.value(QStringLiteral("id"));
    if (!id.isString()) return std::nullopt;
    auto uuid = platform::uuidFromText(id.toString());
    if (!uuid) return std::nullopt;
    e.id = *uuid;

    QJsonValue kind = o.value(QStringLiteral("kind"));
    if (!kind.isString()) return std::nullopt;
    auto k = alertKindFromName(kind.toString());
    if (!k) return std::nullopt;
    e.kind = *k;

    auto at = requiredDouble(o, QStringLiteral("triggeredAt"));
    auto duration = requiredDouble(o, QStringLiteral("observedDuration"));
    auto extreme = requiredDouble(o, QStringLiteral("extreme"));
    auto threshold = requiredDouble(o, QStringLiteral("threshold"));
    auto thermal = requiredInt(o, QStringLiteral("thermalLevel"));
    if (!at || !duration || !extreme || !threshold || !thermal) return std::nullopt;
    e.triggeredAt = Date{*at};
    e.observedDuration = *duration;
    e.extreme = *extreme;
    e.threshold = *threshold;
    e.thermalLevel = *thermal;

    if (!optionalDouble(o, QStringLiteral("cpu"), e.cpu) ||
        !optionalDouble(o, QStringLiteral("memoryUsedFraction"), e.memoryUsedFraction) ||
        !optionalInt(o, QStringLiteral("memoryPressureLevel"), e.memoryPressureLevel) ||
        !optionalDouble(o, QStringLiteral("storageFreeFraction"), e.storageFreeFraction) ||
        !optionalDouble(o, QStringLiteral("cpuTemperature"), e.cpuTemperature) ||
        !optionalName(o, QStringLiteral("topApp"), e.topApp) || !readingsInRange(e))
        return std::nullopt;
    return e;
}

#include "ProbeReaders.h"

#include "readings/PowerReading.h"

#include <QJsonObject>

KESTROVA_PROBE_READER(battery, [](const ProbeContext& c) -> QJsonValue {
    auto r = MacBatteryReading::read(c.fs);
    if (!r) return QJsonValue::Null;
    QJsonObject o;
    o["level"] = r->level;
    o["isCharging"] = r->isCharging;
    o["isPluggedIn"] = r->isPluggedIn;
    if (r->minutesRemaining) o["minutesRemaining"] = qint64(*r->minutesRemaining);
    if (r->cycleCount) o["cycleCount"] = qint64(*r->cycleCount);
    if (r->health) o["health"] = *r->health;
    return o;
});

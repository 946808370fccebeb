#include "ProbeReaders.h"

#include "readings/PowerReading.h"

#include <QJsonObject>

KESTROVA_PROBE_READER(power, [](const ProbeContext& c) -> QJsonValue {
    auto r = MacPowerReading::read(c.fs);
    if (!r) return QJsonValue::Null;
    QJsonObject o;
    if (r->systemLoad) o["systemLoad"] = *r->systemLoad;
    if (r->adapterInput) o["adapterInput"] = *r->adapterInput;
    if (r->battery) o["battery"] = *r->battery;
    if (r->adapterWatts) o["adapterWatts"] = qint64(*r->adapterWatts);
    if (r->adapterName) o["adapterName"] = *r->adapterName;
    return o;
});

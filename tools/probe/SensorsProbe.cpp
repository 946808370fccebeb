#include "ProbeReaders.h"

#include "readings/MacSensors.h"
#include "readings/smc/Smc.h"
#include "readings/linux/SmcSysfs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace {

void putNumber(QJsonObject& o, const char* key, double v)
{
    if (std::isfinite(v)) o.insert(QLatin1String(key), v);
}

void putGroup(QJsonObject& o, const char* key, const std::optional<TemperatureGroup>& g)
{
    if (!g) return;
    QJsonObject j;
    putNumber(j, "average", g->average);
    putNumber(j, "maximum", g->maximum);
    o.insert(QLatin1String(key), j);
}

}  // namespace

KESTROVA_PROBE_READER(sensors, [](const ProbeContext& c) -> QJsonValue {
    smc::setOpener([fs = c.fs] { return linuxsys::openSysfs(fs); });
    MacSensors sensors;
    auto reading = sensors.read();
    if (!reading) return QJsonValue::Null;
    QJsonObject o;
    putGroup(o, "cpu", reading->cpu);
    putGroup(o, "gpu", reading->gpu);
    putGroup(o, "ssd", reading->ssd);
    putGroup(o, "battery", reading->battery);
    QJsonArray fans;
    for (const auto& f : reading->fans) {
        QJsonObject j{{QStringLiteral("id"), qint64(f.id)}};
        putNumber(j, "rpm", f.rpm);
        putNumber(j, "minimum", f.minimum);
        putNumber(j, "maximum", f.maximum);
        fans.append(j);
    }
    o.insert(QStringLiteral("fans"), fans);
    return o;
});

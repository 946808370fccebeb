#include "ProbeReaders.h"

#include "readings/MemoryReading.h"

#include <QJsonArray>
#include <QJsonObject>

KESTROVA_PROBE_READER(pressure, [](const ProbeContext& c) -> QJsonValue {
    MacPressureReading r = MacPressureReading::read(c.fs);
    QJsonArray load;
    for (double v : r.loadAverage) load.append(v);
    QJsonObject o{{"swapUsed", qint64(r.swapUsed)}, {"swapTotal", qint64(r.swapTotal)}, {"loadAverage", load},
                  {"levelLabel", r.levelLabel()}};
    if (r.memoryFreePercent) o.insert("memoryFreePercent", qint64(*r.memoryFreePercent));
    if (auto level = r.level()) o.insert("level", qint64(*level));
    return o;
});

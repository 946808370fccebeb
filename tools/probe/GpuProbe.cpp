#include "ProbeReaders.h"

#include "readings/GPUReading.h"

#include <QJsonObject>

KESTROVA_PROBE_READER(gpu, [](const ProbeContext& c) -> QJsonValue {
    auto reading = GPUReading::read(c.fs);
    if (!reading) return QJsonValue::Null;
    QJsonObject out;
    out.insert("utilization", reading->utilization);
    if (reading->renderer) out.insert("renderer", *reading->renderer);
    if (reading->tiler) out.insert("tiler", *reading->tiler);
    if (reading->memoryInUse) out.insert("memoryInUse", double(*reading->memoryInUse));
    return out;
});

#include "ProbeReaders.h"

#include "readings/GPUReading.h"

#include <QJsonObject>

KESTROVA_PROBE_READER(gpuInfo, [](const ProbeContext& c) -> QJsonValue {
    GPUInfo info = GPUInfo::read(c.fs);
    QJsonObject out;
    if (info.model) out.insert("model", *info.model);
    if (info.coreCount) out.insert("coreCount", qint64(*info.coreCount));
    return out;
});

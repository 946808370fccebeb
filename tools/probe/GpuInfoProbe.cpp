#include "ProbeReaders.h"

#include "readings/GPUReading.h"
#include "readings/linux/GpuCounters.h"

#include <QJsonObject>

KESTROVA_PROBE_READER(gpuInfo, [](const ProbeContext& c) -> QJsonValue {
    linuxsys::gpuload::Counters counters(platform::Clock::system(), probeNvml());
    GPUInfo info = GPUInfo::read(c.fs, &counters);
    QJsonObject out;
    if (info.model) out.insert("model", *info.model);
    if (info.coreCount) out.insert("coreCount", qint64(*info.coreCount));
    return out;
});

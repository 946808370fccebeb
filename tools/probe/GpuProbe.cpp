#include "ProbeReaders.h"

#include "readings/GPUReading.h"
#include "readings/linux/GpuCounters.h"

#include <QJsonObject>

// Intel cards need two reads: --samples 2 or more.
KESTROVA_PROBE_READER(gpu, [](const ProbeContext& c) -> QJsonValue {
    linuxsys::gpuload::Counters counters(platform::Clock::system(), probeNvml());
    std::optional<GPUReading> reading;
    for (int i = 0; i < c.samples; ++i) {
        if (i > 0) c.pause();
        reading = GPUReading::read(c.fs, &counters);
    }
    if (!reading) return QJsonValue::Null;
    QJsonObject out;
    out.insert("utilization", reading->utilization);
    if (reading->renderer) out.insert("renderer", *reading->renderer);
    if (reading->tiler) out.insert("tiler", *reading->tiler);
    if (reading->memoryInUse) out.insert("memoryInUse", double(*reading->memoryInUse));
    return out;
});

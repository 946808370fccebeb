#include "ProbeReaders.h"

#include "readings/DiskIOSampler.h"

#include <QJsonObject>
#include <cstdint>

namespace {

QJsonValue count(uint64_t v) { return v <= uint64_t(INT64_MAX) ? QJsonValue(qint64(v)) : QJsonValue(double(v)); }

}  // namespace

KESTROVA_PROBE_READER(diskIO, [](const ProbeContext& c) -> QJsonValue {
    DiskIOSampler sampler(c.fs);
    std::optional<DiskIOReading> r;
    for (int i = 0; i < c.samples; ++i) {
        if (i > 0) c.pause();
        r = sampler.sample();
    }
    if (!r) return QJsonValue::Null;
    QJsonObject out{{"readRate", r->readRate}, {"writeRate", r->writeRate}};
    if (r->totalRead) out.insert("totalRead", count(*r->totalRead));
    if (r->totalWritten) out.insert("totalWritten", count(*r->totalWritten));
    return out;
});

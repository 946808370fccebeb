#include "ProbeReaders.h"

#include "readings/MemoryReading.h"

#include <QJsonObject>

KESTROVA_PROBE_READER(memory, [](const ProbeContext& c) -> QJsonValue {
    auto r = MemoryReading::read(c.fs);
    if (!r) return QJsonValue::Null;
    return QJsonObject{
        {"total", qint64(r->total)},   {"used", qint64(r->used)},
        {"cached", qint64(r->cached)}, {"free", qint64(r->free)},
        {"compressed", qint64(r->compressed)}, {"wired", qint64(r->wired)},
        {"appFootprint", qint64(r->appFootprint)},
    };
});

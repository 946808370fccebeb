#include "ProbeReaders.h"

#include "readings/MemoryReading.h"

#include <QJsonObject>
#include <utility>

KESTROVA_PROBE_READER(memory, [](const ProbeContext& c) -> QJsonValue {
    auto r = MemoryReading::read(c.fs);
    if (!r) return QJsonValue::Null;
    QJsonObject out{{"total", qint64(r->total)}, {"used", qint64(r->used)}, {"appFootprint", qint64(r->appFootprint)}};
    // Figures the counters could not give are left out.
    const std::pair<const char*, std::optional<uint64_t>> figures[] = {
        {"cached", r->cached}, {"free", r->free}, {"compressed", r->compressed}, {"wired", r->wired}};
    for (const auto& [name, value] : figures)
        if (value) out.insert(QLatin1String(name), qint64(*value));
    return out;
});

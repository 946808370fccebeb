#include "ProbeReaders.h"

#include "readings/StorageReading.h"

#include <QJsonObject>

// statvfs asks the running system, so this reader ignores --root.
KESTROVA_PROBE_READER(storage, [](const ProbeContext&) -> QJsonValue {
    auto r = StorageReading::read();
    if (!r) return QJsonValue::Null;
    QJsonObject o{{"total", qint64(r->total)}, {"available", qint64(r->available)}};
    if (r->purgeable) o.insert("purgeable", qint64(*r->purgeable));
    return o;
});

#include "ProbeReaders.h"

#include "readings/MacDeviceInfo.h"

#include <QJsonObject>

KESTROVA_PROBE_READER(device, [](const ProbeContext& c) -> QJsonValue {
    MacDeviceInfo d = MacDeviceInfo::read(c.fs);
    QJsonObject o{{"modelIdentifier", d.modelIdentifier}, {"chip", d.chip}, {"totalCores", qint64(d.totalCores)},
                  {"physicalMemory", qint64(d.physicalMemory)}, {"systemVersion", d.systemVersion},
                  {"coreSummary", d.coreSummary()}};
    if (d.productName) o.insert("productName", *d.productName);
    if (d.performanceCores) o.insert("performanceCores", qint64(*d.performanceCores));
    if (d.efficiencyCores) o.insert("efficiencyCores", qint64(*d.efficiencyCores));
    return o;
});

#include "ProbeReaders.h"

#include "readings/DiskHealth.h"
#include "readings/MacDiskInfo.h"
#include "readings/nvme/NVMeSMART.h"

#include <QJsonObject>
#include <cstdint>

namespace {

QJsonValue count(uint64_t v) { return v <= uint64_t(INT64_MAX) ? QJsonValue(qint64(v)) : QJsonValue(double(v)); }

}  // namespace

KESTROVA_PROBE_READER(diskHealth, [](const ProbeContext& c) -> QJsonValue {
    auto h = DiskHealth::read(c.fs, disks::homeFolder(), nvmeAdminIoctl);
    if (!h) return QJsonValue::Null;
    QJsonObject o{{"percentageUsed", qint64(h->percentageUsed)},
                  {"availableSpare", qint64(h->availableSpare)},
                  {"availableSpareThreshold", qint64(h->availableSpareThreshold)},
                  {"hasCriticalWarning", h->hasCriticalWarning},
                  {"bytesWritten", h->bytesWritten},
                  {"bytesRead", h->bytesRead},
                  {"powerOnHours", count(h->powerOnHours)},
                  {"powerCycles", count(h->powerCycles)},
                  {"unsafeShutdowns", count(h->unsafeShutdowns)},
                  {"mediaErrors", count(h->mediaErrors)},
                  {"lifeRemaining", qint64(h->lifeRemaining())},
                  {"hasProblem", h->hasProblem()}};
    if (h->temperature) o.insert("temperature", qint64(*h->temperature));
    return o;
});

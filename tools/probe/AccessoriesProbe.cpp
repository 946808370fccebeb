#include "ProbeReaders.h"

#include "readings/AccessoryBattery.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

QString kindName(AccessoryBattery::Kind k)
{
    switch (k) {
    case AccessoryBattery::Kind::headphones: return QStringLiteral("headphones");
    case AccessoryBattery::Kind::keyboard: return QStringLiteral("keyboard");
    case AccessoryBattery::Kind::mouse: return QStringLiteral("mouse");
    case AccessoryBattery::Kind::trackpad: return QStringLiteral("trackpad");
    case AccessoryBattery::Kind::other: break;
    }
    return QStringLiteral("other");
}

}  // namespace

// Peripheral batteries, and without --root BlueZ's devices on the system bus.
KESTROVA_PROBE_READER(accessories, [](const ProbeContext& c) -> QJsonValue {
    QJsonArray list;
    for (const AccessoryBattery& a : AccessoryBattery::readAll(c.fs, c.live ? AccessoryBattery::BluetoothReport(AccessoryBattery::systemBluetoothReport) : AccessoryBattery::BluetoothReport())) {
        QJsonArray parts;
        for (const AccessoryBattery::Part& p : a.parts) {
            QJsonObject part{{"level", p.level}};
            if (p.label) part.insert("label", *p.label);
            parts.append(part);
        }
        list.append(QJsonObject{{"name", a.name}, {"kind", kindName(a.kind)}, {"parts", parts}, {"levelText", a.levelText()}});
    }
    return list;
});

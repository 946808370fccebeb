/*
 * Asks BlueZ on the system bus for the objects it manages, keeps each object that carries a
 * Device1 interface as a Device (with the Battery1 percentage when present), and turns the
 * connected ones with a battery into the Bluetooth report JSON. systemDevices opens a private
 * connection and hands it to managedDevices, which sends GetManagedObjects and checks the reply's
 * shape before readObjects walks the nested maps. bluetoothReport only filters and formats that
 * list, and AccessoryBattery::systemBluetoothReport chains the two.
 */
#include "readings/linux/BluezBatteries.h"

#include "platform/Text.h"
#include "readings/AccessoryBattery.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <atomic>

namespace linuxsys::bluez {

namespace {

// Only integer D-Bus types count, and only 0…65535: a byte 85 gives 85, while a double, a string
// or -1 gives nothing.
std::optional<int> integerValue(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        qlonglong n = v.toLongLong();
        if (n < 0 || n > 0xFFFF) return std::nullopt;
        return int(n);
    }
    default: return std::nullopt;
    }
}

// a{oa{sa{sv}}}: object path → interface → properties.
std::vector<Device> readObjects(const QDBusArgument& arg)
{
    std::vector<Device> out;
    // Every beginMap and beginMapEntry must be closed in order, or the argument's position is lost
    // for the entries after it.
    arg.beginMap();
    while (!arg.atEnd()) {
        arg.beginMapEntry();
        QDBusObjectPath path;
        arg >> path;
        Device d;
        bool isDevice = false;
        arg.beginMap();
        while (!arg.atEnd()) {
            arg.beginMapEntry();
            QString interface;
            QVariantMap props;
            arg >> interface >> props;
            arg.endMapEntry();
            if (interface == QLatin1String("org.bluez.Device1")) {
                isDevice = true;
                d.alias = props.value(QStringLiteral("Alias")).toString();
                d.name = props.value(QStringLiteral("Name")).toString();
                // Connected is true only for a real boolean true; a missing property or a value of
                // another type gives false.
                d.connected = props.value(QStringLiteral("Connected")).metaType().id() == QMetaType::Bool &&
                              props.value(QStringLiteral("Connected")).toBool();
                d.icon = props.value(QStringLiteral("Icon")).toString();
            } else if (interface == QLatin1String("org.bluez.Battery1")) {
                d.percentage = integerValue(props.value(QStringLiteral("Percentage")));
            }
        }
        arg.endMap();
        arg.endMapEntry();
        // An object with only Battery1 is dropped; Battery1 listed before Device1 still fills the
        // same Device.
        if (isDevice) out.push_back(std::move(d));
    }
    arg.endMap();
    return out;
}

}  // namespace

std::vector<Device> managedDevices(const QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    // A machine without Bluetooth must not get its daemon started by a battery poll.
    call.setAutoStartService(false);
    // Blocks the calling thread for up to timeoutMs.
    QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // readObjects assumes exactly this signature, so any other reply is turned away before it is
    // walked.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{oa{sa{sv}}}") ||
        reply.arguments().size() != 1)
        return {};
    return readObjects(reply.arguments().at(0).value<QDBusArgument>());
}

std::vector<Device> systemDevices(int timeoutMs)
{
    // A connection of our own per read: the shared one would stay broken after the bus restarts.
    static std::atomic<int> serial{0};
    // Qt hands back an existing connection of the same name, so each read gets a fresh name; the
    // atomic counter keeps concurrent callers apart.
    const QString name = QStringLiteral("kestrova-bluez-%1").arg(serial.fetch_add(1));
    std::vector<Device> devices;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
        devices = managedDevices(bus, timeoutMs);
    }
    QDBusConnection::disconnectFromBus(name);
    return devices;
}

QByteArray bluetoothReport(const std::vector<Device>& devices)
{
    QJsonArray connected;
    for (const Device& d : devices) {
        if (!d.connected || !d.percentage) continue;
        // The alias wins unless it is blank; a device whose alias and name are both blank is left
        // out.
        QString name = platform::trimBlanks(d.alias).isEmpty() ? d.name : d.alias;
        if (platform::trimBlanks(name).isEmpty()) continue;
        QJsonObject device{{"device_batteryLevelMain", QString::number(*d.percentage) + u'%'}};
        // Only these two icons tell earbuds and headsets from other audio devices.
        if (d.icon == QLatin1String("audio-headset")) device.insert("device_minorType", "Headset");
        else if (d.icon == QLatin1String("audio-headphones")) device.insert("device_minorType", "Headphones");
        // Each device becomes a one-key object {name: properties}, so two devices with the same
        // name stay two entries.
        connected.append(QJsonObject{{name, device}});
    }
    QJsonObject controller{{"device_connected", connected}};
    return QJsonDocument(QJsonObject{{"SPBluetoothDataType", QJsonArray{controller}}}).toJson(QJsonDocument::Compact);
}

}  // namespace linuxsys::bluez

QByteArray AccessoryBattery::systemBluetoothReport()
{
    return linuxsys::bluez::bluetoothReport(linuxsys::bluez::systemDevices());
}

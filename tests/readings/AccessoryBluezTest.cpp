/*
 * Checks the Linux path from BlueZ devices to accessory records. bluetoothReport turns a device
 * list into the same JSON report that parseSystemProfiler reads, and the test checks this both as
 * JSON and by parsing it back. managedDevices is run against a private bus where FakeBluez answers
 * GetManagedObjects, covering an absent service, normal data and a service that never replies. The
 * last test points the system bus at a missing socket and expects every layer to yield nothing.
 */
#include "readings/AccessoryBattery.h"
#include "readings/linux/BluezBatteries.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QJsonDocument>
#include <future>
#include <gtest/gtest.h>

using Kind = AccessoryBattery::Kind;
using Part = AccessoryBattery::Part;

// Only connected devices that have a battery and a non-blank name become entries, and the alias is
// preferred over the name. The icons audio-headset and audio-headphones add a minor type; other
// icons add none. The keyboard icon therefore adds nothing, and the device with that icon parses
// as other, because its name holds no keyboard word. A level of 120 is passed into the report
// unchanged.
TEST(AccessoryBluez, DevicesMapIntoTheReportMembers)
{
    const std::vector<linuxsys::bluez::Device> devices = {
        {"WH-1000XM4", "WH-1000XM4", true, "audio-headset", 70},
        {"Buds", "Buds", true, "audio-headphones", 100},
        {"", "MX Keys", true, "input-keyboard", 55},  // no alias: the name
        {"Desk Mouse", "BT Mouse", true, "input-mouse", 0},
        {"Away", "Away", false, "audio-headset", 40},   // not connected
        {"Speaker", "Speaker", true, "audio-card", std::nullopt},  // no battery
        {" \t", "", true, "input-gaming", 30},          // no usable name
        {"Odd", "Odd", true, "", 120},
    };
    const QByteArray expected = QByteArray(R"({"SPBluetoothDataType":[{"device_connected":[)"
                                           R"({"WH-1000XM4":{"device_batteryLevelMain":"70%","device_minorType":"Headset"}},)"
                                           R"({"Buds":{"device_batteryLevelMain":"100%","device_minorType":"Headphones"}},)"
                                           R"({"MX Keys":{"device_batteryLevelMain":"55%"}},)"
                                           R"({"Desk Mouse":{"device_batteryLevelMain":"0%"}},)"
                                           R"({"Odd":{"device_batteryLevelMain":"120%"}}]}]})");
    const QByteArray got = linuxsys::bluez::bluetoothReport(devices);
    // Comparing parsed documents makes the order of keys inside each device object irrelevant.
    EXPECT_EQ(QJsonDocument::fromJson(got), QJsonDocument::fromJson(expected)) << got.constData();

    const std::vector<AccessoryBattery> records = {
        {"WH-1000XM4", Kind::headphones, {{std::nullopt, 0.7}}},
        {"Buds", Kind::headphones, {{std::nullopt, 1.0}}},
        {"MX Keys", Kind::other, {{std::nullopt, 0.55}}},
        {"Desk Mouse", Kind::mouse, {{std::nullopt, 0.0}}},
    };
    // The 120% entry is rejected by the parser, so four records remain from five report entries.
    EXPECT_EQ(AccessoryBattery::parseSystemProfiler(got), records);
    // An empty device list still yields the controller wrapper, with an empty device_connected
    // array.
    EXPECT_EQ(linuxsys::bluez::bluetoothReport({}), QByteArray(R"({"SPBluetoothDataType":[{"device_connected":[]}]})"));
}

namespace {

using testenv::PrivateBus;
using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;

// BlueZ's object manager as a test double; `silent` never answers.
class FakeBluez : public QDBusVirtualObject {
public:
    // The reply body for GetManagedObjects. It is serialised when each call is answered, so the
    // test may fill it after registering the object.
    Objects objects;
    bool silent = false;

    QString introspect(const QString&) const override { return {}; }
    // Only GetManagedObjects is handled; returning false leaves any other call unhandled. When
    // silent, the reply is marked delayed and never sent, so the caller waits until its own
    // timeout.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("GetManagedObjects")) return false;
        if (silent) {
            message.setDelayedReply(true);
            return true;
        }
        connection.send(message.createReply(QVariant::fromValue(objects)));
        return true;
    }
};

// Runs the read on another thread while this one serves the fake.
std::vector<linuxsys::bluez::Device> readWhileServing(const QDBusConnection& client, int timeoutMs)
{
    // managedDevices blocks until a reply or its timeout, and the fake only answers when this
    // thread processes events, so the read runs on a worker thread. client is captured by
    // reference, which holds because the function waits for the future before returning.
    auto result = std::async(std::launch::async, [&] { return linuxsys::bluez::managedDevices(client, timeoutMs); });
    // Events are pumped in 20 ms slices until the worker is done, which lets the fake's replies go
    // out.
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result.get();
}

}  // namespace

TEST(AccessoryBluez, ReadsDevicesFromTheObjectManager)
{
    // The nested map types must be registered before the fake can marshal them into a reply.
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<Objects>();
    PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";

    QDBusConnection client = bus.connect(QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    // Nobody owns org.bluez yet: an error reply, so an empty list.
    EXPECT_TRUE(linuxsys::bluez::managedDevices(client, 2000).empty());

    QDBusConnection service = bus.connect(QStringLiteral("service"));
    FakeBluez fake;
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/"), &fake, QDBusConnection::SubPath));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.bluez")));
    // The adapter object carries no Device1 interface, and the expected list shows it is left out.
    fake.objects[QDBusObjectPath("/org/bluez/hci0")] = {{"org.bluez.Adapter1", {{"Powered", true}}}};
    fake.objects[QDBusObjectPath("/org/bluez/hci0/dev_00_11")] = {
        {"org.bluez.Device1", {{"Alias", "WH-1000XM4"}, {"Name", "WH-1000XM4"}, {"Connected", true}, {"Icon", "audio-headset"}}},
        {"org.bluez.Battery1", {{"Percentage", QVariant::fromValue(uchar(70))}}},
    };
    // Missing Name, Icon and Connected values read as empty or false. A Percentage of the wrong
    // type gives no level rather than a parsed 90.
    fake.objects[QDBusObjectPath("/org/bluez/hci0/dev_00_22")] = {
        {"org.bluez.Device1", {{"Alias", "Desk Mouse"}, {"Connected", false}}},
        {"org.bluez.Battery1", {{"Percentage", "90"}}},  // not a number
    };

    const std::vector<linuxsys::bluez::Device> expected = {
        {"WH-1000XM4", "WH-1000XM4", true, "audio-headset", 70},
        {"Desk Mouse", "", false, "", std::nullopt},
    };
    EXPECT_EQ(readWhileServing(client, 5000), expected);

    // A service that never answers costs the time limit, no more.
    fake.silent = true;
    EXPECT_TRUE(readWhileServing(client, 300).empty());

    // The fake is destroyed at the end of this scope, so it is unregistered and both connections
    // are dropped first.
    service.unregisterObject(QStringLiteral("/"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

TEST(AccessoryBluez, NoSystemBusGivesNothing)
{
    // The bus address names a socket that does not exist, so connecting to the system bus fails.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + testenv::scratchDir().toUtf8() + "/no-such-bus");
    EXPECT_TRUE(linuxsys::bluez::systemDevices().empty());
    // With no bus and no power supplies, readAll through the system report callable returns an
    // empty list rather than failing.
    EXPECT_TRUE(
        AccessoryBattery::readAll(platform::SysFs("/nonexistent"), AccessoryBattery::systemBluetoothReport).empty());
}

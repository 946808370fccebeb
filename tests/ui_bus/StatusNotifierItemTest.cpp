#include "FixtureMonitor.h"
#include "TestEnvironment.h"

#include "app/BramblewickMacApp.h"
#include "monitor/MacMonitor.h"
#include "platform/Settings.h"
#include "ui/MenuBarHost.h"
#include "ui/StatusNotifierItem.h"
#include "ui/StatusStrip.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusMetaType>
#include <QTest>
#include <gtest/gtest.h>

// A stand-in for the desktop's tray host: it only records who registered.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    QStringList registered;
public slots:
    void RegisterStatusNotifierItem(const QString& service) { registered << service; }
};

namespace {

QDBusConnection otherConnection(const QString& name)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

// Asks the item over the bus from another connection, without blocking the thread that serves it.
QVariant property(QDBusConnection& bus, const QString& service, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    QDBusPendingCall pending = bus.asyncCall(get, 5000);
    for (int i = 0; i < 500 && !pending.isFinished(); ++i) QTest::qWait(10);
    QDBusPendingReply<QDBusVariant> reply = pending;
    if (reply.isError()) return QVariant();
    return reply.value().variant();
}

}  // namespace

TEST(StatusNotifierItem, RegistersShowsItsLabelAndOpensThePanel)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    QDBusConnection hostBus = otherConnection("host");
    FakeWatcher watcher;
    ASSERT_TRUE(hostBus.registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(hostBus.registerService("org.kde.StatusNotifierWatcher"));

    QPoint opened(-1, -1);
    ui::MenuBarHost host(QDBusConnection::sessionBus(), [&](QPoint at) { opened = at; });
    const QString service = host.item()->serviceName();
    QTRY_COMPARE(watcher.registered, QStringList{service});
    QTRY_VERIFY(host.item()->isHosted());
    EXPECT_FALSE(host.strip()->isVisible());

    const QString thin(QChar(0x2009));
    host.setLabel({{"cpu", ""}, {"", thin + "23%  "}, {"memorychip", ""}, {"", thin + "61%"}});
    EXPECT_EQ(property(hostBus, service, "XAyatanaLabel").toString(), "23%  " + thin + "61%");
    EXPECT_EQ(property(hostBus, service, "Title").toString(), "霁岩");
    EXPECT_EQ(property(hostBus, service, "Status").toString(), "Active");

    QDBusMessage activate = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                           "org.kde.StatusNotifierItem", "Activate");
    activate << 120 << 5;
    QDBusPendingCall pending = hostBus.asyncCall(activate, 5000);
    QTRY_COMPARE(opened, QPoint(120, 5));

    // The host goes away: the strip takes over.
    hostBus.unregisterService("org.kde.StatusNotifierWatcher");
    QTRY_VERIFY(!host.item()->isHosted());
    QTRY_VERIFY(host.strip()->isVisible());
}

TEST(StatusNotifierItem, WithoutAHostTheStripShowsTheLabel)
{
    ui::MenuBarHost host(QDBusConnection::sessionBus(), [](QPoint) {});
    QTest::qWait(200);
    EXPECT_FALSE(host.item()->isHosted());
    EXPECT_TRUE(host.strip()->isVisible());
    host.setLabel({{"", "↓" + QString(QChar(0x2007)) + "0K ↑1.2M"}});
    EXPECT_EQ(host.strip()->runs().size(), 1u);
}

TEST(StatusNotifierItem, TheAppsItemFollowsTheReadingsAndOpensThePanel)
{
    QDBusConnection hostBus = otherConnection("host-app");
    FakeWatcher watcher;
    ASSERT_TRUE(hostBus.registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(hostBus.registerService("org.kde.StatusNotifierWatcher"));

    platform::Settings settings(testenv::scratchDir() + "/app-item.conf");
    auto readings = std::make_shared<FixtureReadings>();
    auto worker = std::make_shared<ManualExecutor>();
    BramblewickMacApp app([&] { return fixtureMonitorEnvironment(readings, worker); }, settings);
    const QString service = app.host()->item()->serviceName();
    QTRY_VERIFY(app.host()->item()->isHosted());

    const QString thin(QChar(0x2009));
    app.monitor().tick();
    worker->runAll();
    QTRY_COMPARE(property(hostBus, service, "XAyatanaLabel").toString(), "23%  " + thin + "61%  " + thin + "52°");

    readings->cpuTotal = 0.5;
    app.monitor().tick();
    QTRY_COMPARE(property(hostBus, service, "XAyatanaLabel").toString(), "50%  " + thin + "61%  " + thin + "52°");
    ui::SniToolTip tip;
    property(hostBus, service, "ToolTip").value<QDBusArgument>() >> tip;
    EXPECT_EQ(tip.title, "霁岩");
    EXPECT_EQ(tip.text, "50%  " + thin + "61%  " + thin + "52°");

    QDBusMessage activate = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                           "org.kde.StatusNotifierItem", "Activate");
    activate << 300 << 10;
    QDBusPendingCall pending = hostBus.asyncCall(activate, 5000);
    QTRY_VERIFY(app.panel() && app.panel()->isVisible());
}

#include "StatusNotifierItemTest.moc"

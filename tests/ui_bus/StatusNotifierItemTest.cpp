#include "FixtureMonitor.h"
#include "TestEnvironment.h"

#include "app/BramblewickMacApp.h"
#include "monitor/MacMonitor.h"
#include "platform/Settings.h"
#include "ui/linux/MenuBarHost.h"
#include "ui/linux/StatusNotifierItem.h"
#include "ui/StatusStrip.h"
#include "testing/ManualExecutor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusMetaType>
#include <QTest>
#include <gtest/gtest.h>

// A stand-in for the desktop's tray host: it records who registered and how often it was told to
// read the tooltip again.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    QStringList registered;
    int toolTipNews = 0;
public slots:
    void RegisterStatusNotifierItem(const QString& service) { registered << service; }
    void newToolTip() { ++toolTipNews; }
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

    QRect opened(-1, -1, 1, 1);
    ui::MenuBarHost host(QDBusConnection::sessionBus(), [&](QRect at) { opened = at; });
    QStringList asked;
    // The fake host lives in this test process: pretend it is one that draws labels.
    host.item()->drawsLabels = [&](const QString& name) {
        asked << name;
        return true;
    };
    const QString service = host.item()->serviceName();
    QTRY_COMPARE(watcher.registered, QStringList{service});
    QTRY_VERIFY(host.item()->isHosted());
    QTRY_VERIFY(host.item()->hostDrawsLabel());
    EXPECT_FALSE(host.strip()->isVisible());
    EXPECT_FALSE(asked.isEmpty());

    const QString thin(QChar(0x2009)), figure(QChar(0x2007));
    host.setLabel({{"cpu", ""}, {"", thin + figure + "3%  "}, {"memorychip", ""}, {"", thin + "61%"}},
                  {{"cpu", ""}, {"", thin + "100%  "}, {"memorychip", ""}, {"", thin + "100%"}});
    EXPECT_EQ(property(hostBus, service, "XAyatanaLabel").toString(), figure + "3%  61%");
    EXPECT_EQ(property(hostBus, service, "XAyatanaLabelGuide").toString(), "100%  100%");
    EXPECT_EQ(property(hostBus, service, "Title").toString(), "霁岩");
    EXPECT_EQ(property(hostBus, service, "Status").toString(), "Active");

    QDBusMessage activate = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                           "org.kde.StatusNotifierItem", "Activate");
    activate << 120 << 5;
    QDBusPendingCall pending = hostBus.asyncCall(activate, 5000);
    QTRY_COMPARE(opened, QRect(120, 5, 0, 0));

    // The host goes away: the strip takes over.
    hostBus.unregisterService("org.kde.StatusNotifierWatcher");
    QTRY_VERIFY(!host.item()->isHosted());
    QTRY_VERIFY(host.strip()->isVisible());
}

TEST(StatusNotifierItem, AHostThatDrawsNoLabelKeepsTheStripBesideTheItem)
{
    QDBusConnection hostBus = otherConnection("host-nolabel");
    FakeWatcher watcher;
    ASSERT_TRUE(hostBus.registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(hostBus.registerService("org.kde.StatusNotifierWatcher"));
    ui::MenuBarHost host(QDBusConnection::sessionBus(), [](QRect) {});
    bool drawing = false;
    host.item()->drawsLabels = [&](const QString&) { return drawing; };
    QTRY_VERIFY(host.item()->isHosted());
    QTest::qWait(100);
    EXPECT_FALSE(host.item()->hostDrawsLabel());
    EXPECT_TRUE(host.strip()->isVisible());

    // A label-drawing host registers later under the same watcher: the strip steps back.
    drawing = true;
    QDBusMessage registered = QDBusMessage::createSignal("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                                         "StatusNotifierHostRegistered");
    ASSERT_TRUE(hostBus.send(registered));
    QTRY_VERIFY(host.item()->hostDrawsLabel());
    QTRY_VERIFY(!host.strip()->isVisible());
    hostBus.unregisterService("org.kde.StatusNotifierWatcher");
    QTRY_VERIFY(host.strip()->isVisible());
}

TEST(StatusNotifierItem, LabelDrawingHostsByProcessName)
{
    using ui::StatusNotifierItem;
    EXPECT_TRUE(StatusNotifierItem::processDrawsLabels("gnome-shell"));
    EXPECT_TRUE(StatusNotifierItem::processDrawsLabels("indicator-appli"));  // cut to 15 by the kernel
    EXPECT_TRUE(StatusNotifierItem::processDrawsLabels("ayatana-indicat"));
    for (const char* other : {"plasmashell", "kded5", "xfce4-panel", "gnome-shel", ""})
        EXPECT_FALSE(StatusNotifierItem::processDrawsLabels(other)) << other;
}

TEST(StatusNotifierItem, WithoutAHostTheStripShowsTheLabel)
{
    ui::MenuBarHost host(QDBusConnection::sessionBus(), [](QRect) {});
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
    BramblewickMacApp app(
        AppEnvironment{[&] { return fixtureMonitorEnvironment(readings, worker); }, &settings, QDBusConnection::sessionBus()});
    const QString service = app.host()->item()->serviceName();
    QTRY_VERIFY(app.host()->item()->isHosted());

    app.monitor().tick();
    worker->runAll();
    QTRY_COMPARE(property(hostBus, service, "XAyatanaLabel").toString(), "23%  61%  52°");

    readings->cpuTotal = 0.5;
    app.monitor().tick();
    QTRY_COMPARE(property(hostBus, service, "XAyatanaLabel").toString(), "50%  61%  52°");
    ui::SniToolTip tip;
    property(hostBus, service, "ToolTip").value<QDBusArgument>() >> tip;
    EXPECT_EQ(tip.title, "霁岩");
    EXPECT_EQ(tip.text, "50%  61%  52°");

    QDBusMessage activate = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                           "org.kde.StatusNotifierItem", "Activate");
    activate << 300 << 10;
    ASSERT_TRUE(hostBus.connect(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "NewToolTip", &watcher,
                                SLOT(newToolTip())));
    const int news = watcher.toolTipNews;
    QDBusPendingCall pending = hostBus.asyncCall(activate, 5000);
    QTRY_VERIFY(app.panel() && app.panel()->isVisible());

    // While the panel is open a host that asks finds no tooltip (nor a title to show in its place),
    // so one it drew before the click goes; closing the panel brings both back.
    auto shown = [&] {
        ui::SniToolTip now;
        property(hostBus, service, "ToolTip").value<QDBusArgument>() >> now;
        return QStringList{property(hostBus, service, "Title").toString(), now.title, now.text};
    };
    QTRY_VERIFY(watcher.toolTipNews > news);
    EXPECT_EQ(shown(), (QStringList{"", "", ""}));
    app.panel()->close();
    QTRY_VERIFY(!app.panel());
    QTRY_VERIFY(watcher.toolTipNews > news + 1);
    EXPECT_EQ(shown(), (QStringList{"霁岩", "霁岩", "50%  61%  52°"}));
}

#include "StatusNotifierItemTest.moc"

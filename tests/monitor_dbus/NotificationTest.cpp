/*
 * Checks that MacAlerts, posting through FreedesktopNotifier, uses the desktop notification
 * protocol correctly on the session bus. FakeNotificationServer claims the well-known service name
 * on its own named connection and records each Notify call. It also emits ActionInvoked and
 * ActivationToken signals the way a real service does. The Notifications fixture's start()
 * registers and checks the server before it creates the notifier and MacAlerts. Every D-Bus
 * exchange is asynchronous, so tests spin the Qt event loop through waitForCalls or waitForOpened
 * until the recorded calls, or the ids passed to onOpen, appear.
 */
#include "monitor/MacAlerts.h"
#include "platform/Uuid.h"
#include "platform/notifications/FreedesktopNotifier.h"
#include "TestEnvironment.h"
#include "testing/FakeClock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The fake claims this name, and its signals use the same string as their interface, as the
// notification protocol does.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A notification service on its own connection to the private bus. It hands out ids from 1 and
// keeps a replaced notification's id, as real services do.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify invocation in argument order. The icon argument is not kept, because no
    // test checks it.
    struct Call {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };

    // A connection of its own, under connectionName, makes the server a different bus client from
    // the notifier's sessionBus, so its replies and signals come from another sender. registered
    // records whether the name was obtained; the fixture asserts it before building anything that
    // talks to the service.
    explicit FakeNotificationServer(const QString& connectionName, QStringList capabilities = {"actions", "body"})
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
          capabilities_(std::move(capabilities))
    {
        // ExportAllSlots publishes the public slots as D-Bus methods of the interface named in
        // Q_CLASSINFO.
        bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots);
        registered = bus.registerService(kService);
    }
    // Giving up the name and closing the named connection lets a later FakeNotificationServer
    // claim the service, as the owner-change test does.
    ~FakeNotificationServer() override
    {
        bus.unregisterService(kService);
        QDBusConnection::disconnectFromBus(bus.name());
    }

    // Stands in for a user's click. It is sent from the owning connection, and "default" is the
    // key the notifier is expected to post as its first action.
    void click(uint id, const QString& action = QStringLiteral("default")) { emitAction(bus, id, action); }
    // Tests send this before click(), since the protocol emits ActivationToken ahead of
    // ActionInvoked for the same click.
    void sendToken(uint id, const QString& token)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActivationToken"));
        signal << id << token;
        bus.send(signal);
    }

    // Takes the sending connection as a parameter so that a client that does not own the service
    // name can send the very same signal.
    static void emitAction(QDBusConnection& from, uint id, const QString& action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        signal << id << action;
        from.send(signal);
    }

    QDBusConnection bus;
    bool registered = false;
    // With setDelayedReply(true) and no reply sent later, the caller's pending call gets no answer
    // from this server.
    bool silent = false;  // never answers
    // Counts GetCapabilities requests so a test can expect exactly one.
    int capabilityQuestions = 0;
    std::vector<Call> calls;

public slots:
    // Counted even when silent. Once setDelayedReply(true) is set, Qt sends nothing for the
    // returned list.
    QStringList GetCapabilities()
    {
        ++capabilityQuestions;
        if (silent) setDelayedReply(true);
        return capabilities_;
    }
    // The call is recorded before the silent check, so unanswered calls still show up in calls.
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        calls.push_back({appName, replacesId, summary, body, actions, hints, timeout});
        if (silent) setDelayedReply(true);
        // A replacement keeps its id and does not advance nextId_. For example, fresh, fresh, then
        // replace 1 gives ids 1, 2, 1, and the next fresh call gets 3.
        return replacesId != 0 ? replacesId : nextId_++;
    }
    // Accepted and ignored, so a close request from the notifier gets an empty reply.
    void CloseNotification(uint) {}

private:
    QStringList capabilities_;
    uint nextId_ = 1;
};

// A settings file from the test environment, so tests do not read or write real settings.
QString settingsPath()
{
    return testenv::testPath(".conf");
}

struct Notifications : ::testing::Test {
    // Every test here needs a session bus to host both the fake service and the notifier.
    void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()); }

    // The capabilities list lets a test announce extra features such as body-markup.
    void start(QStringList capabilities = {"actions", "body"})
    {
        server = std::make_unique<FakeNotificationServer>("fake-server", capabilities);
        ASSERT_TRUE(server->registered);
        notifier = std::make_unique<platform::FreedesktopNotifier>();
        alerts = std::make_unique<MacAlerts>(settings, notifier.get(), clock, 4242);
        // Appends every open. A nullopt entry stands for an open that carries no event id.
        alerts->onOpen = [this](const std::optional<QUuid>& id) { opened.push_back(id); };
    }

    // qWaitFor processes events while it polls, which is what delivers the D-Bus replies. It
    // returns false after 10 seconds.
    bool waitForCalls(size_t n)
    {
        return QTest::qWaitFor([&] { return server->calls.size() >= n; }, 10000);
    }
    bool waitForOpened(size_t n)
    {
        return QTest::qWaitFor([&] { return opened.size() >= n; }, 10000);
    }

    // Declared before alerts, so alerts, notifier and server are destroyed before the settings and
    // clock they were given.
    platform::Settings settings{settingsPath()};
    platform::FakeClock clock;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<platform::FreedesktopNotifier> notifier;
    std::unique_ptr<MacAlerts> alerts;
    std::vector<std::optional<QUuid>> opened;
};

TEST_F(Notifications, NotifyCarriesTheTextsAndADefaultAction)
{
    start();
    alerts->sendTestNotification();
    ASSERT_TRUE(waitForCalls(1));
    const auto& call = server->calls[0];
    EXPECT_EQ(call.appName, QString::fromUtf8("霁岩"));
    // A first post of an identifier replaces nothing, so it sends 0.
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, QString::fromUtf8("霁岩提醒已开启"));
    EXPECT_EQ(call.body, QString::fromUtf8("当 CPU、内存、存储或温度出现异常时，会在这里提醒你。"));
    // Actions go as key and label pairs, so one action takes two entries; the first key must be
    // "default".
    ASSERT_GE(call.actions.size(), 2);
    EXPECT_EQ(call.actions[0], "default");
    EXPECT_TRUE(call.hints.contains("sound-name"));
    // -1 leaves the expiry to the service.
    EXPECT_EQ(call.timeout, -1);
}

TEST_F(Notifications, ARepeatedIdentifierReplacesItsNotification)
{
    start();
    alerts->post("kestrova.cpu", "A", "first", platform::newUuid());
    // Posted before the first Notify's reply has been handled, yet the test still expects this
    // call to carry the first notification's id 1.
    alerts->post("kestrova.cpu", "B", "second", platform::newUuid());  // before the first is answered
    ASSERT_TRUE(waitForCalls(2));
    alerts->post("kestrova.memory", "C", "other", platform::newUuid());
    alerts->post("kestrova.cpu", "D", "third", platform::newUuid());
    ASSERT_TRUE(waitForCalls(4));
    EXPECT_EQ(server->calls[0].replacesId, 0u);
    // Trace: the first cpu post got id 1 and the second reuses it. The memory post is a new
    // identifier (0, getting id 2), and the last cpu post replaces 1 again.
    EXPECT_EQ(server->calls[1].replacesId, 1u);
    EXPECT_EQ(server->calls[1].summary, "B");
    EXPECT_EQ(server->calls[2].replacesId, 0u);
    EXPECT_EQ(server->calls[3].replacesId, 1u);
}

TEST_F(Notifications, AClickOpensItsOwnEventAndNothingElseCounts)
{
    start();
    const QUuid first = platform::newUuid();
    const QUuid second = platform::newUuid();
    alerts->post("kestrova.storage", "S", "storage", first);
    alerts->post("kestrova.thermal", "T", "thermal", second);
    alerts->post("kestrova.accessory.Pods", "P", "pods", std::nullopt);
    // The three fresh posts get ids 1, 2 and 3 in posting order.
    ASSERT_TRUE(waitForCalls(3));

    server->click(2);
    ASSERT_TRUE(waitForOpened(1));
    EXPECT_EQ(opened[0], second);

    // Another client on the bus pretends to be the service. Its signal has reached the bus (and
    // so our queue) once its next call to the bus returns.
    QDBusConnection intruder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "intruder");
    // ActionInvoked for id 1 from a connection that does not own the service name must not open
    // anything.
    FakeNotificationServer::emitAction(intruder, 1, "default");
    // Any round trip to the bus will do here; the call's answer is not used.
    intruder.interface()->isServiceRegistered(kService);
    server->click(99);               // an id we never posted
    server->click(1, "something");   // not the default action
    // Only this click should count. Id 3 was posted without an event, so it opens with nullopt.
    server->click(3);
    ASSERT_TRUE(waitForOpened(2));
    // Gives stray signals time to arrive, so the size check below would catch an extra open.
    QTest::qWait(50);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_FALSE(opened[1]);  // the accessory notification opens the dashboard only
    QDBusConnection::disconnectFromBus("intruder");
}

TEST_F(Notifications, TheClicksActivationTokenIsThereWhenTheWindowIsActivated)
{
    start();
    // Clearing first keeps a leftover token from satisfying the check.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    QByteArray tokenAtOpen;
    // Samples the environment inside the callback, which is when the window would be activated.
    alerts->onOpen = [&](const std::optional<QUuid>& id) {
        tokenAtOpen = qgetenv("XDG_ACTIVATION_TOKEN");
        opened.push_back(id);
    };
    alerts->post("kestrova.storage", "S", "storage", platform::newUuid());
    ASSERT_TRUE(waitForCalls(1));
    server->sendToken(1, "token-of-the-click");
    server->click(1);
    ASSERT_TRUE(waitForOpened(1));
    EXPECT_EQ(tokenAtOpen, "token-of-the-click");
    // Removes the token again so later tests start without it.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

TEST_F(Notifications, BodiesAreEscapedWhereTheServiceReadsMarkup)
{
    // body-markup tells the notifier that the service parses markup in bodies.
    start({"actions", "body", "body-markup"});
    // A single battery reading at 0.1 is low enough to produce one notification.
    AccessoryBattery pods{"<b>Pods</b> & Co", AccessoryBattery::Kind::headphones, {{std::nullopt, 0.1}}};
    alerts->checkAccessories({pods});
    ASSERT_TRUE(waitForCalls(1));
    // The summary keeps its markup characters as they are; only the body is escaped.
    EXPECT_EQ(server->calls[0].summary, QString::fromUtf8("<b>Pods</b> & Co 电量低"));
    EXPECT_EQ(server->calls[0].body, QString::fromUtf8("还剩 10%，记得充电。"));
    alerts->post("kestrova.cpu", "t", "a <i>b</i> & c", std::nullopt);
    ASSERT_TRUE(waitForCalls(2));
    // Each of <, > and & becomes its entity: "a <i>b</i> & c" gives "a &lt;i&gt;b&lt;/i&gt; &amp;
    // c".
    EXPECT_EQ(server->calls[1].body, "a &lt;i&gt;b&lt;/i&gt; &amp; c");
}

TEST_F(Notifications, PlainBodiesStayAsTheyAre)
{
    start();
    alerts->post("kestrova.cpu", "t", "a <i>b</i> & c", std::nullopt);
    ASSERT_TRUE(waitForCalls(1));
    // Without body-markup, the same text is sent verbatim.
    EXPECT_EQ(server->calls[0].body, "a <i>b</i> & c");
}

TEST_F(Notifications, AServiceThatNeverAnswersHoldsNothingUp)
{
    start();
    // Set after start(), so from here on neither capability questions nor Notify calls get an
    // answer.
    server->silent = true;
    std::vector<MacAlertEvent> recorded;
    alerts->onEvent = [&](const MacAlertEvent& e) { recorded.push_back(e); };
    AlertSnapshot low;
    low.storageFreeFraction = 0.02;
    low.thermalLevel = 3;
    // Low free storage and a thermal level of 3 make two events. Both are recorded before evaluate
    // returns, with no reply needed.
    alerts->evaluate(low, clock.now());  // returns although the service will never answer
    EXPECT_EQ(recorded.size(), 2u);
    // Exactly one capabilities question is expected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->capabilityQuestions == 1; }, 10000));
    alerts->sendTestNotification();
    // The test notification also returns without an answer, and it adds no event record.
    EXPECT_EQ(recorded.size(), 2u);
}

TEST_F(Notifications, ClicksFromANewOwnerForTheOldOwnersIdsDoNotCount)
{
    start();
    alerts->post("kestrova.cpu", "A", "first", platform::newUuid());
    ASSERT_TRUE(waitForCalls(1));
    server->click(1);
    ASSERT_TRUE(waitForOpened(1));

    // Destroying the first server frees the service name, so the bus sees a change of owner.
    server.reset();
    // A new connection name keeps this server apart from the closed connection of the first.
    server = std::make_unique<FakeNotificationServer>("fake-server-2");
    ASSERT_TRUE(server->registered);
    // This server has posted nothing yet, so a click on id 1 refers to the old owner's
    // notification and must not open.
    server->click(1);
    const QUuid next = platform::newUuid();
    alerts->post("kestrova.memory", "B", "second", next);
    ASSERT_TRUE(waitForCalls(1));
    // The new server numbers from 1 again, so this post gets id 1 under the new owner.
    EXPECT_EQ(server->calls[0].replacesId, 0u);
    server->click(1);
    ASSERT_TRUE(waitForOpened(2));
    EXPECT_EQ(opened[1], next);
    // Only two opens in all, so the click before the post was ignored.
    EXPECT_EQ(opened.size(), 2u);
}

}  // namespace

#include "NotificationTest.moc"

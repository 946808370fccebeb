// The program under a real X server: a signal that asks it to end takes the quit button's way out.
#include "TestEnvironment.h"
#include "XServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <xcb/xcb.h>

// A stand-in for the desktop's tray host: it records who registered.
class QuitWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    // Appended in call order; each case clears it first and then takes its last entry as the bus
    // name of the program's tray item.
    QStringList registered;
public slots:
    // Exported through ExportAllSlots, so a D-Bus call of this method on the watcher's object path
    // lands here with the name the caller passed.
    void RegisterStatusNotifierItem(const QString& service) { registered << service; }
};

namespace {

// Owns one xcb connection. Copying is deleted so only one destructor disconnects it. xcb_connect
// returns an object even when it fails, so callers check xcb_connection_has_error instead of null.
struct XConnection {
    xcb_connection_t* c = nullptr;
    explicit XConnection(const QString& display) : c(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    ~XConnection() { xcb_disconnect(c); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Interns with only_if_exists set to 0, so the server creates the atom if it is missing. Gives
    // XCB_ATOM_NONE only when no reply comes.
    xcb_atom_t atom(const char* name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // The shown top-level window of process `pid` that is at least `minWidth` wide; 0 when none.
    xcb_window_t windowOf(qint64 pid, int minWidth) const
    {
        // Only the first screen is searched, and only the root's direct children. With no window
        // manager to reparent them, the program's top-level windows are those children.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &free);
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> owner(
                xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
                &free);
            // A window counts only when its _NET_WM_PID holds exactly one 32-bit value equal to
            // `pid`. Windows without the property are skipped.
            if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
                *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) != uint32_t(pid))
                continue;
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            // Mapped windows of the process that are narrower than `minWidth` are passed over; the
            // test asks for 700.
            if (geometry(children[i]).width() >= minWidth) return children[i];
        }
        return 0;
    }
    QRect geometry(xcb_window_t window) const
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> reply(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &free);
        // Gives an empty QRect when there is no reply. The position is relative to the parent,
        // which is the root here.
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    }
    // Moves the window as a user's drag would (there is no window manager to ask).
    void move(xcb_window_t window, QPoint to) const
    {
        const uint32_t values[] = {uint32_t(to.x()), uint32_t(to.y())};
        // The value list follows the mask's bit order, X before Y.
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        // Sends the request now, so the geometry read that follows sees the moved window.
        xcb_flush(c);
    }
};

// Gives the program an X-only environment whose config, data, cache and runtime folders live under
// `home`. Each case therefore starts with its own settings and reads them back afterwards.
QProcessEnvironment programEnvironment(const QString& display, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no platform override and no Wayland socket, Qt chooses xcb from DISPLAY.
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.remove("SESSION_MANAGER");
    env.insert("DISPLAY", display);
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        // For example, XDG_CONFIG_HOME becomes `home` + "/xdg_config_home".
        const QString path = home + '/' + QString::fromLatin1(folder).toLower();
        QDir().mkpath(path);
        // Owner-only access, which the XDG base directory rules require of XDG_RUNTIME_DIR.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(folder, path);
    }
    return env;
}

}  // namespace

TEST(Termination, ASignalToEndQuitsAsThePanelDoes)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    const testenv::XServer xvfb;
    const QString display = xvfb.display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    XConnection x(display);
    ASSERT_EQ(xcb_connection_has_error(x.c), 0);

    // The watcher lives on its own named connection, and the settle calls and the final service
    // check go through it.
    QDBusConnection hostBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "quit-host");
    QuitWatcher watcher;
    ASSERT_TRUE(hostBus.registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportAllSlots));
    // Done before the program starts, so its tray item finds a watcher to register with.
    ASSERT_TRUE(hostBus.registerService("org.kde.StatusNotifierWatcher"));
    const QString program = QStringLiteral(KESTROVA_BINARY_DIR "/src/app/kestrova");

    struct Case {
        const char* name;
        int signal;
        QPoint to;
    };
    // Each signal gets its own target point, so the saved geometry can only match the move made in
    // that case.
    for (const Case& c : {Case{"SIGTERM", SIGTERM, {150, 120}}, Case{"SIGINT", SIGINT, {40, 60}},
                          Case{"SIGHUP", SIGHUP, {300, 20}}}) {
        SCOPED_TRACE(c.name);
        const QString home = testenv::testPath(QString::fromLatin1(c.name));
        const QProcessEnvironment env = programEnvironment(display, home);
        watcher.registered.clear();

        QProcess running;
        running.setProcessEnvironment(env);
        running.start(program, {});
        ASSERT_TRUE(running.waitForStarted(5000));
        // The program's registration with the watcher marks it as up and running its event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.registered.isEmpty(), 20000);
        const QString item = watcher.registered.last();

        // A second start brings the dashboard forward; the user moves it.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {});
        // The second instance must exit by itself after handing the request to the first one.
        ASSERT_TRUE(second.waitForFinished(20000));
        // A few calls answered by the program's event loop, each one turn of that loop, let it take in
        // what the server sent it before.
        const auto settle = [&] {
            for (int turn = 0; turn < 3; ++turn) {
                // Only the call's completion matters; the Title it returns is ignored.
                QDBusMessage get = QDBusMessage::createMethodCall(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
                get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Title");
                QDBusPendingCall answered = hostBus.asyncCall(get, 10000);
                QTRY_VERIFY_WITH_TIMEOUT(answered.isFinished(), 10000);
            }
        };
        xcb_window_t dashboard = 0;
        // The assignment inside the condition keeps the window found on the last poll.
        QTRY_VERIFY_WITH_TIMEOUT((dashboard = x.windowOf(running.processId(), 700)) != 0, 20000);
        // The window settles its place once it is mapped; the user's drag comes after that.
        settle();
        x.move(dashboard, c.to);
        const QRect moved = x.geometry(dashboard);
        // With no window manager to adjust it, the server must place the window exactly at the
        // target point.
        ASSERT_EQ(moved.topLeft(), c.to);
        // Lets the program take in the configure event from the drag before the signal arrives.
        settle();

        ASSERT_EQ(::kill(pid_t(running.processId()), c.signal), 0);
        QTRY_VERIFY_WITH_TIMEOUT(running.state() == QProcess::NotRunning, 20000);
        // A normal exit with code 0 and an empty stderr separates a handled signal from the
        // default death by signal.
        EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(running.exitCode(), 0);
        EXPECT_TRUE(running.readAllStandardError().isEmpty());

        // What the quit keeps is kept, and the tray item is gone from the bus.
        QSettings saved(env.value("XDG_CONFIG_HOME") + "/Kestrova/Kestrova.conf", QSettings::IniFormat);
        // What was saved must equal the geometry read back right after the move.
        EXPECT_EQ(saved.value("dashboard.geometry").toRect(), moved);
        // Once the program has ended, its tray item's bus name must no longer be owned.
        EXPECT_FALSE(hostBus.interface()->isServiceRegistered(item).value());
    }
}

#include "TerminationTest.moc"

// Opens the settings window and the dashboard's health check on the X server of $DISPLAY as the
// program does, and prints where they are, one rectangle a line: "name x y width height". For the
// placement test; it stays until its input ends, so the windows can also be looked at.
//
// With an argument (maximise-size-first, maximise-state-first, full-screen), it starts the program four
// times over instead, on an X server with no window manager: it stands in for the manager itself, and
// prints where the dashboard opens each time and what the quit kept ("opened1 …", "maximised1 0|1",
// "saved1 …"). With reopened-…, full-screen-reopened-…, full-height-…, past-bottom-…, past-right-… or
// larger-… (then size-first or state-first), it starts the program once and has the manager give back
// the place of a dashboard that was maximised or full screen at its map (see givenBack below).
#include "FixtureMonitor.h"
#include "app/BramblewickMacApp.h"
#include "monitor/MacMonitor.h"
#include "platform/Settings.h"
#include "testing/ManualExecutor.h"
#include "ui/MacDashboardView.h"
#include "ui/Theme.h"
#include "ui/WindowPlace.h"
#include "ui/linux/PanelWindow.h"
#include "ui/linux/Xcb.h"
#include "ui/settings/MacSettingsView.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

void print(const char* name, const QRect& r)
{
    std::printf("%s %d %d %d %d\n", name, r.x(), r.y(), r.width(), r.height());
}

QRect onScreen(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint()), widget->size()); }

// The window's place on the X server, in the root window's coordinates also where a window manager
// framed it; asked on Qt's own connection, so whatever Qt asked before has reached the server.
QRect serverGeometry(QWidget* window)
{
    xcb_connection_t* c = ui::xcb::connection();
    const auto id = xcb_window_t(window->winId());
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> size(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &free);
    if (!size) return QRect();
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, size->root, 0, 0), nullptr), &free);
    return at ? QRect(at->dst_x, at->dst_y, size->width, size->height) : QRect();
}

// Shown, mapped, and put in its place after the map: the place taken once the map was seen is the one
// the server has.
bool settled(QWidget* window)
{
    return QTest::qWaitForWindowExposed(window) &&
           QTest::qWaitFor([window] { return serverGeometry(window) == window->geometry(); });
}

// xfwm4's frames by default, not the one the program guesses before it has seen any: narrower while
// maximised (no side or bottom borders, as openbox draws it too), none while full screen.
const QMargins kFrame(5, 29, 5, 5), kMaximisedFrame(0, 0, 24, 0), kFullScreenFrame;

// Does to a window on a connection of its own what a window manager does to it: moves it for the user,
// maximises it or makes it full screen, and gives it its place back. Some managers (xfwm4) tell the
// new size before the state, others (openbox) the state first; both tell the frame before the size.
class StandInManager {
public:
    enum class Order { sizeFirst, stateFirst };

    explicit StandInManager(Order order) : order_(order), c_(xcb_connect(nullptr, nullptr))
    {
        const auto a = ui::xcb::atoms(c_, std::array{"_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT",
                                                     "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN",
                                                     "_NET_FRAME_EXTENTS", "WM_PROTOCOLS", "WM_DELETE_WINDOW"});
        state_ = a[0];
        vertically_ = a[1];
        horizontally_ = a[2];
        fullScreen_ = a[3];
        frameExtents_ = a[4];
        protocols_ = a[5];
        deleteWindow_ = a[6];
    }
    ~StandInManager() { xcb_disconnect(c_); }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    bool connected() const { return !xcb_connection_has_error(c_) && state_ != XCB_ATOM_NONE; }

    void move(xcb_window_t window, const QRect& to)
    {
        configure(window, to);
        xcb_flush(c_);
    }
    void maximise(xcb_window_t window, const QRect& area)
    {
        tell(window, area, {vertically_, horizontally_}, kMaximisedFrame);
    }
    void makeFullScreen(xcb_window_t window, const QRect& screen) { tell(window, screen, {fullScreen_}, kFullScreenFrame); }
    void giveBack(xcb_window_t window, const QRect& place) { tell(window, place, {}, kFrame); }
    // Says the frame it draws around the window in the state the window asks for, as a manager does when
    // it takes the window at its map; answered before the program looks at its own frame.
    void take(xcb_window_t window)
    {
        const Qt::WindowStates states = asked(window);
        frame(window, states & Qt::WindowFullScreen ? kFullScreenFrame : states & Qt::WindowMaximized ? kMaximisedFrame : kFrame);
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    // The user closes the window from its title bar (Alt+F4).
    void close(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = deleteWindow_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }
    // A window unmapped by its program is no longer the manager's: its state goes, as EWMH asks.
    void withdraw(xcb_window_t window)
    {
        xcb_delete_property(c_, window, state_);
        xcb_flush(c_);
    }

    // What the window asks to be: maximised both ways, full screen.
    Qt::WindowStates asked(xcb_window_t window) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, state_, XCB_ATOM_ATOM, 0, 32), nullptr), &free);
        if (!reply || reply->type != XCB_ATOM_ATOM) return {};
        const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const QList<xcb_atom_t> states(listed, listed + xcb_get_property_value_length(reply.get()) / 4);
        Qt::WindowStates asked;
        if (states.contains(vertically_) && states.contains(horizontally_)) asked |= Qt::WindowMaximized;
        if (states.contains(fullScreen_)) asked |= Qt::WindowFullScreen;
        return asked;
    }
    bool asksMaximised(xcb_window_t window) const { return asked(window) & Qt::WindowMaximized; }
    QRect geometry(xcb_window_t window) const
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> reply(
            xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr), &free);
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    }

private:
    void configure(xcb_window_t window, const QRect& to)
    {
        const uint32_t values[] = {uint32_t(to.x()), uint32_t(to.y()), uint32_t(to.width()), uint32_t(to.height())};
        const uint16_t all = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        xcb_configure_window(c_, window, all, values);
    }
    void frame(xcb_window_t window, const QMargins& frame)
    {
        const std::array<uint32_t, 4> extents{uint32_t(frame.left()), uint32_t(frame.right()), uint32_t(frame.top()),
                                              uint32_t(frame.bottom())};
        ui::xcb::setProperty(c_, window, frameExtents_, XCB_ATOM_CARDINAL, extents);
    }
    void setState(xcb_window_t window, const QList<xcb_atom_t>& states)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, state_, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                            states.data());
    }
    // All in one go, as a manager sends them: xfwm4 the frame, size and state, openbox the state, frame
    // and size.
    void tell(xcb_window_t window, const QRect& to, const QList<xcb_atom_t>& states, const QMargins& drawn)
    {
        if (order_ == Order::stateFirst) setState(window, states);
        frame(window, drawn);
        configure(window, to);
        if (order_ == Order::sizeFirst) setState(window, states);
        xcb_flush(c_);
    }

    Order order_;
    xcb_connection_t* c_;
    xcb_atom_t state_ = XCB_ATOM_NONE, vertically_ = XCB_ATOM_NONE, horizontally_ = XCB_ATOM_NONE;
    xcb_atom_t fullScreen_ = XCB_ATOM_NONE, frameExtents_ = XCB_ATOM_NONE, protocols_ = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
};

int failed(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

// Qt has taken in what the stand-in told.
bool reached(QWidget* window, const QRect& place, Qt::WindowStates states)
{
    return QTest::qWaitFor([&] {
        const Qt::WindowStates enlarged = window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        return window->geometry() == place && enlarged == states;
    });
}

// The dashboard maximised (or made full screen) when the program quits, then started again three times:
// it opens maximised and is left so, then it is given its place back, then it opens as it was left.
int enlargedAtQuit(const QString& way, const std::function<std::unique_ptr<BramblewickMacApp>()>& start,
                   platform::Settings& settings)
{
    const QStringList ways{QStringLiteral("maximise-size-first"), QStringLiteral("maximise-state-first"),
                           QStringLiteral("full-screen")};
    if (!ways.contains(way)) return failed("no such way of enlarging the window");
    const bool fullScreen = way == ways[2];
    StandInManager manager(way == ways[1] ? StandInManager::Order::stateFirst : StandInManager::Order::sizeFirst);
    if (!manager.connected()) return failed("no connection to the X server");
    for (int run = 1; run <= 4; ++run) {
        std::unique_ptr<BramblewickMacApp> kestrova = start();
        kestrova->openWindow(QStringLiteral("dashboard"));
        QWidget* dashboard = kestrova->dashboard();
        if (!settled(dashboard)) return failed("the dashboard was not shown");
        const auto window = xcb_window_t(dashboard->winId());
        const QRect opened = manager.geometry(window);
        const bool maximised = (dashboard->windowState() & Qt::WindowMaximized) && manager.asksMaximised(window);
        const QRect area = dashboard->screen()->availableGeometry();
        print(qPrintable(QStringLiteral("opened%1").arg(run)), opened);
        std::printf("maximised%d %d\n", run, int(maximised));
        if (run == 1) {
            // Where the user leaves it before enlarging it.
            const QRect before(area.x() + 150, area.y() + 40, 800, 580);
            manager.move(window, before);
            if (!reached(dashboard, before, {})) return failed("the dashboard was not moved");
            print("before", before);
            if (fullScreen) manager.makeFullScreen(window, dashboard->screen()->geometry());
            else manager.maximise(window, area);
            if (!reached(dashboard, fullScreen ? dashboard->screen()->geometry() : area,
                         fullScreen ? Qt::WindowFullScreen : Qt::WindowMaximized))
                return failed("the dashboard was not enlarged");
        } else if (maximised) {
            // The manager honours the state asked for at the map.
            manager.maximise(window, area);
            if (!reached(dashboard, area, Qt::WindowMaximized)) return failed("the dashboard was not maximised");
            if (run == 3) {
                manager.giveBack(window, opened);
                if (!reached(dashboard, opened, {})) return failed("the dashboard was not given its place back");
            }
        }
        kestrova.reset();
        const QRect saved = settings.value(QStringLiteral("dashboard.geometry")).toRect();
        print(qPrintable(QStringLiteral("saved%1").arg(run)), saved);
    }
    std::fflush(stdout);
    return 0;
}

// A dashboard maximised or full screen at its map, over a place that map did not see whole, and then
// given back by the manager the place it had at that map:
// - "reopened-…": moved by the user, maximised, closed and opened again in one run;
// - "full-screen-reopened-…": the same made full screen;
// - "full-height-…": opened maximised at the first map of the run over a saved place that fills the work
//   area's height in the manager's frame;
// - "past-bottom-…", "past-right-…", "larger-…": the same over a saved place past the work area's bottom,
//   past its right edge, or larger than it.
// Then size-first or state-first. Prints the work area and our band ("area …", "band …"), the place the
// user gave it ("normal …"), whether it was mapped maximised or full screen as it was left ("enlarged
// 0|1"), what a save keeps while it is so ("keptEnlarged …"), where it is once given back ("givenBack …",
// its frame "givenBackFrame …") and what the quit kept ("saved …", "savedMaximised 0|1").
int givenBack(const QString& way, const std::function<std::unique_ptr<BramblewickMacApp>()>& start,
              platform::Settings& settings)
{
    const QStringList orders{QStringLiteral("size-first"), QStringLiteral("state-first")};
    const QString order = way.section(QLatin1Char('-'), -2);
    const QString kind = way.chopped(order.size() + 1);
    const bool fullScreen = kind == QLatin1String("full-screen-reopened");
    const bool reopened = fullScreen || kind == QLatin1String("reopened");
    if (!orders.contains(order)) return failed("no such way of giving the place back");
    StandInManager manager(order == orders[1] ? StandInManager::Order::stateFirst : StandInManager::Order::sizeFirst);
    if (!manager.connected()) return failed("no connection to the X server");
    const QString key = QStringLiteral("dashboard.geometry");
    std::unique_ptr<BramblewickMacApp> kestrova = start();
    // The dashboard keeps clear of our strip's band as well.
    if (!QTest::qWaitFor([] { return !ui::reservedTopBand().isEmpty(); })) return failed("the strip took no band");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect band = ui::reservedTopBand();
    const QRect free = ui::areaBelowBand(area, band);
    // The places of the Xfce desktop where the faults were seen.
    const std::map<QString, QRect> saved{
        {QStringLiteral("full-height"),
         QRect(free.x() + 253, free.y() + kFrame.top(), 860, free.height() - kFrame.top() - kFrame.bottom())},
        {QStringLiteral("past-bottom"), QRect(400, 300, 780, 560)},
        {QStringLiteral("past-right"), QRect(900, 150, 800, 560)},
        {QStringLiteral("larger"), QRect(0, 0, 3000, 2000)},
    };
    QRect normal(free.x() + 200, free.y() + 40, 800, 560);
    if (!reopened) {
        if (!saved.count(kind)) return failed("no such place to open at");
        normal = saved.at(kind);
        settings.setValue(key, normal);
        settings.setValue(key + QStringLiteral(".maximized"), true);
    }
    const Qt::WindowStates enlarged = fullScreen ? Qt::WindowFullScreen : Qt::WindowMaximized;
    // The manager honours the state asked for at the map.
    const auto enlarge = [&](xcb_window_t window) {
        if (fullScreen) manager.makeFullScreen(window, screen);
        else manager.maximise(window, area);
    };
    kestrova->openWindow(QStringLiteral("dashboard"));
    QWidget* dashboard = kestrova->dashboard();
    auto window = xcb_window_t(dashboard->winId());
    manager.take(window);
    if (!settled(dashboard)) return failed("the dashboard was not shown");
    if (reopened) {
        manager.move(window, normal);
        if (!reached(dashboard, normal, {})) return failed("the dashboard was not moved");
        enlarge(window);
        if (!reached(dashboard, fullScreen ? screen : area, enlarged)) return failed("the dashboard was not enlarged");
        manager.close(window);
        if (!QTest::qWaitFor([&] { return !dashboard->isVisible(); })) return failed("the dashboard was not closed");
        manager.withdraw(window);
        kestrova->openWindow(QStringLiteral("dashboard"));
        // Closed, it lost its native window: this is a new one.
        window = xcb_window_t(dashboard->winId());
        manager.take(window);
        if (!settled(dashboard)) return failed("the dashboard was not shown again");
    }
    const QRect opened = manager.geometry(window);
    const bool mappedEnlarged = (dashboard->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == enlarged &&
                                manager.asked(window) == enlarged;
    std::printf("enlarged %d\n", int(mappedEnlarged));
    // Un-maximising or leaving full screen gives back the place of that map.
    enlarge(window);
    if (!reached(dashboard, fullScreen ? screen : area, enlarged)) return failed("the dashboard was not enlarged");
    kestrova->save();
    const QRect keptEnlarged = settings.value(key).toRect();
    manager.giveBack(window, opened);
    if (!QTest::qWaitFor([&] {
            return !(dashboard->windowState() & enlarged) && dashboard->geometry() == manager.geometry(window);
        }) ||
        !settled(dashboard))
        return failed("the dashboard was not given its place back");
    const QRect back = manager.geometry(window);
    kestrova.reset();
    print("area", area);
    print("band", band);
    print("normal", normal);
    print("keptEnlarged", keptEnlarged);
    print("givenBack", back);
    print("givenBackFrame", back.marginsAdded(kFrame));
    print("saved", settings.value(key).toRect());
    std::printf("savedMaximised %d\n", int(settings.boolValue(key + QStringLiteral(".maximized"))));
    std::fflush(stdout);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::applyDarkAppearance(app);
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
    platform::Settings settings(scratch.path() + QStringLiteral("/settings.conf"));
    auto readings = std::make_shared<FixtureReadings>();
    auto worker = std::make_shared<ManualExecutor>();
    auto utility = std::make_shared<ManualExecutor>();
    // No bus: the readout shows in the strip, as on desktops whose tray draws no label.
    const auto start = [&] {
        return std::make_unique<BramblewickMacApp>(
            AppEnvironment{[&] { return fixtureMonitorEnvironment(readings, worker, utility); }, &settings,
                           QDBusConnection(QStringLiteral("kestrova-place-probe-no-bus"))});
    };
    if (argc > 1) {
        const QString way = QString::fromLatin1(argv[1]);
        if (way.endsWith(QStringLiteral("-first")) && !way.startsWith(QStringLiteral("maximise-")))
            return givenBack(way, start, settings);
        return enlargedAtQuit(way, start, settings);
    }
    std::unique_ptr<BramblewickMacApp> started = start();
    BramblewickMacApp& kestrova = *started;

    kestrova.openWindow(QStringLiteral("settings"));
    ui::MacSettingsView* settingsWindow = kestrova.settingsWindow();
    if (!settled(settingsWindow)) return 1;
    // Scrolled to the end, as a user would to reach the last button.
    auto* scroll = settingsWindow->findChild<QScrollArea*>();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();

    kestrova.openWindow(QStringLiteral("dashboard"));
    if (!settled(kestrova.dashboard())) return 1;
    kestrova.monitor().setShowingHealthCheck(true);
    QDialog* sheet = kestrova.dashboard()->healthCheckSheet();
    if (!sheet || !settled(sheet)) return 1;

    print("area", settingsWindow->screen()->availableGeometry());
    print("band", ui::reservedTopBand());
    print("settings", settingsWindow->frameGeometry());
    print("settings.viewport", onScreen(scroll->viewport()));
    print("settings.lastButton", onScreen(settingsWindow->findChild<QPushButton*>(QStringLiteral("testNotification"))));
    print("healthCheck", sheet->frameGeometry());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) app.quit();
    });
    return app.exec();
}

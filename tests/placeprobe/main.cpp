// Opens the settings window and the dashboard's health check on the X server of $DISPLAY as the
// program does, and prints where they are, one rectangle a line: "name x y width height". For the
// placement test; it stays until its input ends, so the windows can also be looked at.
//
// With an argument (maximise-size-first, maximise-state-first, full-screen), it starts the program four
// times over instead, on an X server with no window manager: it stands in for the manager itself, and
// prints where the dashboard opens each time and what the quit kept ("opened1 …", "maximised1 0|1",
// "saved1 …").
#include "FixtureMonitor.h"
#include "app/BramblewickMacApp.h"
#include "monitor/MacMonitor.h"
#include "platform/Settings.h"
#include "testing/ManualExecutor.h"
#include "ui/MacDashboardView.h"
#include "ui/Theme.h"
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

// Shown, mapped, and put in its place after the map.
bool settled(QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window)) return false;
    QTest::qWait(200);
    return true;
}

// Does to a window on a connection of its own what a window manager does to it: moves it for the user,
// maximises it or makes it full screen, and gives it its place back. Some managers (xfwm4) tell the
// new size before the state, others (openbox) the state first.
class StandInManager {
public:
    enum class Order { sizeFirst, stateFirst };

    explicit StandInManager(Order order) : order_(order), c_(xcb_connect(nullptr, nullptr))
    {
        const auto a = ui::xcb::atoms(c_, std::array{"_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT",
                                                     "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN"});
        state_ = a[0];
        vertically_ = a[1];
        horizontally_ = a[2];
        fullScreen_ = a[3];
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
    void maximise(xcb_window_t window, const QRect& area) { tell(window, area, {vertically_, horizontally_}); }
    void makeFullScreen(xcb_window_t window, const QRect& screen) { tell(window, screen, {fullScreen_}); }
    void giveBack(xcb_window_t window, const QRect& place) { tell(window, place, {}); }

    // The window asks to be maximised both ways.
    bool asksMaximised(xcb_window_t window) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, state_, XCB_ATOM_ATOM, 0, 32), nullptr), &free);
        if (!reply || reply->type != XCB_ATOM_ATOM) return false;
        const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const QList<xcb_atom_t> states(listed, listed + xcb_get_property_value_length(reply.get()) / 4);
        return states.contains(vertically_) && states.contains(horizontally_);
    }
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
    // Both in one go, as a manager sends them.
    void tell(xcb_window_t window, const QRect& to, const QList<xcb_atom_t>& states)
    {
        if (order_ == Order::sizeFirst) configure(window, to);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, state_, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                            states.data());
        if (order_ == Order::stateFirst) configure(window, to);
        xcb_flush(c_);
    }

    Order order_;
    xcb_connection_t* c_;
    xcb_atom_t state_ = XCB_ATOM_NONE, vertically_ = XCB_ATOM_NONE, horizontally_ = XCB_ATOM_NONE;
    xcb_atom_t fullScreen_ = XCB_ATOM_NONE;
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
    if (argc > 1) return enlargedAtQuit(QString::fromLatin1(argv[1]), start, settings);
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

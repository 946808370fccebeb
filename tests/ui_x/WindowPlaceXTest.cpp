// The settings window and the health check on a real X server whose panels leave a short work area.
#include "XServer.h"
#include "ui/WindowPlace.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <xcb/xcb.h>

namespace {

std::string describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

// Says the work area the way a window manager does for its panels.
bool setWorkArea(const QString& display, const QRect& area)
{
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
    if (xcb_connection_has_error(c)) return false;
    const char name[] = "_NET_WORKAREA";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &free);
    if (!atom) return false;
    const uint32_t value[] = {uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()), uint32_t(area.height())};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_void_cookie_t set =
        xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 32, 4, value);
    const std::unique_ptr<xcb_generic_error_t, decltype(&free)> error(xcb_request_check(c, set), &free);
    return !error;
}

}  // namespace

TEST(WindowPlaceOnX, SettingsAndHealthCheckOpenWholeBetweenPanels)
{
    struct Desk {
        const char* name;
        QSize screen;
        int topPanel;
        int bottomPanel;
    };
    const Desk desks[] = {
        {"1366x768, panels top and bottom", {1366, 768}, 51, 49},
        {"1920x1080 at scale 2, panels top and bottom", {960, 540}, 27, 24},
    };
    for (const Desk& desk : desks) {
        SCOPED_TRACE(desk.name);
        const QString size = QStringLiteral("%1x%2x24").arg(desk.screen.width()).arg(desk.screen.height());
        // Without a reset when the last client leaves, which would take the work area away with it.
        const testenv::XServer xvfb(size, {QStringLiteral("-noreset")});
        const QString display = xvfb.display();
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
        const QRect area(0, desk.topPanel, desk.screen.width(), desk.screen.height() - desk.topPanel - desk.bottomPanel);
        ASSERT_TRUE(setWorkArea(display, area));

        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("WAYLAND_DISPLAY");
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(KESTROVA_BINARY_DIR "/tests/kestrova-place-probe"), {});
        ASSERT_TRUE(probe.waitForStarted(5000));
        probe.closeWriteChannel();
        ASSERT_TRUE(probe.waitForFinished(60000));
        ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

        std::map<QString, QRect> seen;
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 5) seen[QString::fromLatin1(f[0])] = QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        }
        ASSERT_EQ(seen["area"], area) << describe(seen["area"]);
        // Below our own strip too, where the window manager has not taken it out yet.
        const QRect free = ui::areaBelowBand(area, seen["band"]);
        for (const char* window : {"settings", "healthCheck"}) {
            EXPECT_TRUE(free.contains(seen[window])) << window << " at " << describe(seen[window]) << " in " << describe(free);
        }
        // Scrolled to the end, the last button is in view.
        const QRect inView = free.intersected(seen["settings.viewport"]);
        EXPECT_TRUE(inView.contains(seen["settings.lastButton"]))
            << describe(seen["settings.lastButton"]) << " in " << describe(inView);
    }
}

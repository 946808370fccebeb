// The settings window, the health check and the dashboard on a real X server whose panels leave a short
// work area.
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

// Runs the placement probe on `display` and reads what it prints: "name x y width height" lines as
// rectangles, "name 0|1" lines as flags.
struct ProbeSaid {
    std::map<QString, QRect> places;
    std::map<QString, bool> flags;
    QString errors;
    int exitCode = -1;
};

ProbeSaid runProbe(const QString& display, const QStringList& arguments)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(KESTROVA_BINARY_DIR "/tests/kestrova-place-probe"), arguments);
    ProbeSaid said;
    if (!probe.waitForStarted(5000)) return said;
    probe.closeWriteChannel();
    if (!probe.waitForFinished(60000)) return said;
    said.exitCode = probe.exitCode();
    said.errors = QString::fromLocal8Bit(probe.readAllStandardError());
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        const QString name = QString::fromLatin1(f[0]);
        if (f.size() == 5) said.places[name] = QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        if (f.size() == 2) said.flags[name] = f[1] == "1";
    }
    return said;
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

        const ProbeSaid said = runProbe(display, {});
        ASSERT_EQ(said.exitCode, 0) << said.errors.toStdString();
        std::map<QString, QRect> seen = said.places;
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

TEST(WindowPlaceOnX, MaximisedAtQuitOpensMaximisedOverItsNormalPlace)
{
    struct Case {
        const char* way;  // how the window manager enlarges the dashboard before the quit
        bool reopensMaximised;
    };
    const Case cases[] = {
        // xfwm4 tells the maximised size before the state.
        {"maximise-size-first", true},
        {"maximise-state-first", true},
        {"full-screen", false},
    };
    // Xfce's panels at 1366x768, where the fault was seen.
    const testenv::XServer xvfb(QStringLiteral("1366x768x24"), {QStringLiteral("-noreset")});
    const QString display = xvfb.display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    ASSERT_TRUE(setWorkArea(display, QRect(0, 51, 1366, 668)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ProbeSaid said = runProbe(display, {QString::fromLatin1(c.way)});
        ASSERT_EQ(said.exitCode, 0) << said.errors.toStdString();
        const QRect before = said.places["before"];
        ASSERT_TRUE(before.isValid());
        EXPECT_FALSE(said.flags["maximised1"]);
        // Each start opens at the place from before the first maximising (a manager un-maximises a
        // window to the place it asked for at its map), maximised while it was left maximised.
        const bool maximised[] = {c.reopensMaximised, c.reopensMaximised, false};
        for (int run = 2; run <= 4; ++run) {
            const QString n = QString::number(run);
            EXPECT_EQ(said.places["opened" + n], before) << run << ": " << describe(said.places["opened" + n]);
            EXPECT_EQ(said.flags["maximised" + n], maximised[run - 2]) << run;
        }
        for (int run = 1; run <= 4; ++run) {
            const QString n = QString::number(run);
            EXPECT_EQ(said.places["saved" + n], before) << run << ": " << describe(said.places["saved" + n]);
        }
    }
}

TEST(WindowPlaceOnX, MaximisedAtItsMapGoesBackToItsNormalPlace)
{
    // Each under xfwm4's order of telling (size first) and openbox's (state first); the stand-in manager
    // draws a maximised window without side or bottom borders, as both do.
    const char* kinds[] = {
        // Maximised, or full screen, closed and opened again in the same run.
        "reopened",
        "full-screen-reopened",
        // Opened maximised at the first map of a run, so before any normal frame was seen, over a saved
        // place that fills the work area's height in the manager's frame, or that reaches past the
        // work area (dragged under a panel, or saved on a larger screen).
        "full-height",
        "past-bottom",
        "past-right",
        "larger",
    };
    const QRect area(0, 51, 1366, 668);
    const QSize minimum(780, 560);
    const testenv::XServer xvfb(QStringLiteral("1366x768x24"), {QStringLiteral("-noreset")});
    const QString display = xvfb.display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    ASSERT_TRUE(setWorkArea(display, area));
    for (const char* kind : kinds) {
        for (const char* order : {"size-first", "state-first"}) {
            const QString way = QStringLiteral("%1-%2").arg(QString::fromLatin1(kind), QString::fromLatin1(order));
            SCOPED_TRACE(way.toStdString());
            ProbeSaid said = runProbe(display, {way});
            ASSERT_EQ(said.exitCode, 0) << said.errors.toStdString();
            ASSERT_EQ(said.places["area"], area) << describe(said.places["area"]);
            const QRect normal = said.places["normal"];
            ASSERT_TRUE(normal.isValid());
            EXPECT_TRUE(said.flags["enlarged"]);
            const QRect back = said.places["givenBack"];
            const QRect backFrame = said.places["givenBackFrame"];
            const QMargins frame(back.left() - backFrame.left(), back.top() - backFrame.top(),
                                 backFrame.right() - back.right(), backFrame.bottom() - back.bottom());
            const QRect free = ui::areaBelowBand(area, said.places["band"]);
            // A place that fits in the normal frame is kept to the pixel, also by a save while enlarged.
            const bool fits = free.contains(normal.marginsAdded(frame));
            if (fits) {
                EXPECT_EQ(said.places["keptEnlarged"], normal) << describe(said.places["keptEnlarged"]);
            }
            // Un-maximised or out of full screen, it is where the user left it, moved in and shrunk no
            // more than its normal frame needs to be whole in the area; the quit keeps that place.
            EXPECT_EQ(back, ui::placedInArea(normal, free, frame, minimum)) << describe(back);
            EXPECT_TRUE(free.contains(backFrame)) << describe(backFrame) << " in " << describe(free);
            if (fits) {
                EXPECT_EQ(back, normal) << describe(back);
            }
            EXPECT_EQ(said.places["saved"], back) << describe(said.places["saved"]);
            EXPECT_FALSE(said.flags["savedMaximised"]);
        }
    }
}

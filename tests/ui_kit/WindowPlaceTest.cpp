#include "TestEnvironment.h"
#include "platform/Settings.h"
#include "ui/WindowPlace.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>

using ui::restoredWindowGeometry;

TEST(WindowPlace, RestoredOnlyWhereItFits)
{
    const QRect left(0, 0, 1920, 1050), right(1920, 0, 1280, 1000);
    const QSize minimum(780, 560);
    struct Case {
        QRect saved;
        QList<QRect> screens;
        std::optional<QRect> opens;
    };
    const Case cases[] = {
        {QRect(100, 80, 900, 700), {left, right}, QRect(100, 80, 900, 700)},
        {QRect(2000, 50, 900, 700), {left, right}, QRect(2000, 50, 900, 700)},
        // Sticking out of its screen: moved in.
        {QRect(1500, 600, 900, 700), {left}, QRect(1020, 350, 900, 700)},
        // Its screen is gone: centred on the primary one, same size.
        {QRect(2000, 50, 900, 700), {left}, QRect(510, 175, 900, 700)},
        {QRect(-3000, -2000, 900, 700), {left}, QRect(510, 175, 900, 700)},
        // Larger than the screen that is left: shrunk to it, never below the minimum.
        {QRect(2000, 0, 2400, 1300), {QRect(0, 0, 1280, 800)}, QRect(0, 0, 1280, 800)},
        {QRect(10, 10, 900, 700), {QRect(0, 0, 640, 480)}, QRect(0, 0, 780, 560)},
        // Nothing saved, or nonsense.
        {QRect(), {left}, std::nullopt},
        {QRect(5, 5, -20, 40), {left}, std::nullopt},
        // Hand-edited: no place on any desktop.
        {QRect(INT_MIN, 0, 900, 700), {left}, std::nullopt},
        {QRect(0, INT_MIN, 900, 700), {left}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto opens = restoredWindowGeometry(c.saved, c.screens, minimum);
        EXPECT_EQ(opens, c.opens) << c.saved.x() << "," << c.saved.y() << " " << c.saved.width() << "x" << c.saved.height();
    }
}

TEST(WindowPlace, KeptBetweenRunsOnlyOnAPresentScreen)
{
    platform::Settings settings(testenv::testPath(QStringLiteral(".ini")));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect chosen(screen.left() + 30, screen.top() + 20, 420, 300);
    {
        QWidget window;
        new ui::WindowPlace(&window, settings, QStringLiteral("dashboard.geometry"));
        window.show();
        window.setGeometry(chosen);
        window.close();
    }
    {
        QWidget window;
        new ui::WindowPlace(&window, settings, QStringLiteral("dashboard.geometry"));
        EXPECT_EQ(window.geometry(), chosen);
    }
    // Saved on a second screen to the right that is not there any more.
    settings.setValue(QStringLiteral("dashboard.geometry"), QRect(screen.right() + 200, 40, 420, 300));
    QWidget window;
    new ui::WindowPlace(&window, settings, QStringLiteral("dashboard.geometry"));
    EXPECT_TRUE(screen.contains(window.geometry())) << window.geometry().x() << "," << window.geometry().y();
    EXPECT_EQ(window.size(), QSize(420, 300));
}

namespace {

// The frames that openbox and xfwm4 draw with their default themes, openbox's at a scale of 2, and none.
const QMargins kOpenbox(1, 20, 1, 5), kXfwm(5, 29, 5, 5), kOpenboxScaled(1, 10, 1, 3), kNoFrame;
const QSize kDashboardMinimum(780, 560);

std::string describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

}  // namespace

TEST(WindowPlace, WholeFrameStaysInTheWorkArea)
{
    // Screens in logical pixels, less a top band (a top panel, our strip below it) and a bottom panel.
    struct Desk {
        QSize screen;
        int topBand;
        int bottomPanel;
    };
    const Desk desks[] = {
        {{1920, 1080}, 0, 0},  {{1920, 1080}, 54, 0}, {{1920, 1080}, 24, 48}, {{1366, 768}, 24, 0},
        {{1366, 768}, 54, 0},  {{1366, 768}, 51, 49}, {{1366, 768}, 30, 48},  {{960, 540}, 39, 0},
        {{960, 540}, 27, 24},  {{960, 540}, 0, 0},
    };
    const QRect saved[] = {
        QRect(100, 120, 860, 640),    // inside the larger screens
        QRect(1000, 300, 900, 700),   // partly off the smaller ones
        QRect(-200, -50, 900, 700),   // above and left of the area
        QRect(1500, 900, 900, 700),   // below and right
        QRect(300, 10, 820, 600),     // its title bar under the top band
        QRect(0, 0, 2400, 1400),      // larger than every area
        QRect(40, 60, 780, 560),      // at the minimum
    };
    for (const Desk& desk : desks) {
        const QRect area(0, desk.topBand, desk.screen.width(), desk.screen.height() - desk.topBand - desk.bottomPanel);
        for (const QMargins& frame : {kOpenbox, kXfwm, kOpenboxScaled, kNoFrame}) {
            const bool widthFits = kDashboardMinimum.width() + frame.left() + frame.right() <= area.width();
            const bool heightFits = kDashboardMinimum.height() + frame.top() + frame.bottom() <= area.height();
            for (const QRect& wanted : saved) {
                const QRect placed = ui::placedInArea(wanted, area, frame, kDashboardMinimum);
                const QRect outer = placed.marginsAdded(frame);
                SCOPED_TRACE("area " + describe(area) + ", saved " + describe(wanted) + ", placed " + describe(placed) +
                             ", frame top " + std::to_string(frame.top()));
                EXPECT_GE(placed.width(), kDashboardMinimum.width());
                EXPECT_GE(placed.height(), kDashboardMinimum.height());
                EXPECT_LE(placed.width(), std::max(wanted.width(), kDashboardMinimum.width()));
                EXPECT_LE(placed.height(), std::max(wanted.height(), kDashboardMinimum.height()));
                if (widthFits) {
                    EXPECT_GE(outer.left(), area.left());
                    EXPECT_LE(outer.right(), area.right());
                } else {
                    EXPECT_EQ(outer.left(), area.left());
                }
                // The title bar is in the area in every case.
                if (heightFits) {
                    EXPECT_GE(outer.top(), area.top());
                    EXPECT_LE(outer.bottom(), area.bottom());
                } else {
                    EXPECT_EQ(outer.top(), area.top());
                }
                if (area.contains(wanted.marginsAdded(frame))) {
                    EXPECT_EQ(placed, wanted);
                }
            }
        }
    }
}

TEST(WindowPlace, PlacesOfTheDesktopsTried)
{
    // Each window's size at its first start and its minimum; a window whose page scrolls gives way
    // below its minimum height where the work area is shorter.
    struct Window {
        QSize size;
        QSize minimum;
        bool scrolls;
    };
    const Window dashboard{{860, 720}, kDashboardMinimum, false};
    const Window settings{{460, 720}, {460, 520}, true};
    const Window healthCheck{{520, 640}, {520, 640}, true};
    struct Case {
        const char* desktop;
        Window window;
        std::optional<QRect> saved;  // none: the first start
        QRect area;
        QMargins frame;
        QRect opens;
    };
    const QRect xfceTopAndBottom(0, 51, 1366, 668);
    const Case cases[] = {
        // Saved at 1000,300 on a larger screen, reopened under tint2 (30) and the strip (24).
        {"openbox 1366x768", dashboard, QRect(1000, 300, 900, 700), QRect(0, 54, 1366, 714), kOpenbox, QRect(465, 74, 900, 689)},
        {"xfwm4 1366x768, panels top and bottom", dashboard, QRect(1000, 300, 900, 700), xfceTopAndBottom, kXfwm,
         QRect(461, 80, 900, 634)},
        {"openbox 1366x768, first start", dashboard, std::nullopt, QRect(0, 54, 1366, 714), kOpenbox, QRect(253, 74, 860, 689)},
        // 960x540 logical: the minimum height does not fit, the title bar stays at the area's top.
        {"openbox 1920x1080 at scale 2, first start", dashboard, std::nullopt, QRect(0, 39, 960, 501), kOpenboxScaled,
         QRect(50, 49, 860, 560)},
        {"openbox 1920x1080 at scale 2", dashboard, QRect(1000, 300, 900, 700), QRect(0, 39, 960, 501), kOpenboxScaled,
         QRect(59, 49, 900, 560)},
        // The settings window in the middle, its frame ending above the bottom panel.
        {"settings, xfwm4 1366x768, panels top and bottom", settings, std::nullopt, xfceTopAndBottom, kXfwm,
         QRect(453, 80, 460, 634)},
        {"settings, openbox 1920x1080 at scale 2", settings, std::nullopt, QRect(0, 39, 960, 501), kOpenboxScaled,
         QRect(250, 49, 460, 488)},
        // The health check opens over the dashboard at the dashboard's first start, 253,80 860x634.
        {"health check, xfwm4 1366x768, panels top and bottom", healthCheck, QRect(423, 77, 520, 640), xfceTopAndBottom,
         kXfwm, QRect(423, 80, 520, 634)},
    };
    for (const Case& c : cases) {
        const QSize minimum = c.window.scrolls ? ui::minimumInArea(c.window.minimum, c.area, c.frame) : c.window.minimum;
        const QRect opens = c.saved ? ui::placedInArea(*c.saved, c.area, c.frame, minimum)
                                    : ui::centredInArea(c.window.size, c.area, c.frame, minimum);
        EXPECT_EQ(opens, c.opens) << c.desktop << ": " << describe(opens);
        // Whatever the area, a window whose page scrolls fits whole.
        if (c.window.scrolls) {
            EXPECT_TRUE(c.area.contains(opens.marginsAdded(c.frame))) << c.desktop;
        }
    }
}

TEST(WindowPlace, MinimumHeightOfAScrollingWindowGivesWayToAShortArea)
{
    struct Case {
        QSize minimum;
        QRect area;
        QMargins frame;
        QSize left;
    };
    const Case cases[] = {
        // Room enough: kept as it is.
        {{520, 640}, QRect(0, 0, 1920, 1080), kXfwm, {520, 640}},
        {{520, 640}, QRect(0, 0, 1366, 674), kXfwm, {520, 640}},
        // One pixel short, and shorter: no taller than the area less the frame; the width stays.
        {{520, 640}, QRect(0, 0, 1366, 673), kXfwm, {520, 639}},
        {{520, 640}, QRect(0, 51, 1366, 668), kXfwm, {520, 634}},
        {{460, 520}, QRect(0, 39, 960, 501), kNoFrame, {460, 501}},
        // An area no taller than the frame leaves nothing.
        {{460, 520}, QRect(0, 0, 960, 20), kXfwm, {460, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::minimumInArea(c.minimum, c.area, c.frame), c.left) << describe(c.area);
}

TEST(WindowPlace, WorkAreaBelowOurOwnBand)
{
    const QRect belowTint2(0, 30, 1366, 738);
    const QRect strip(1173, 30, 189, 24);
    struct Case {
        QRect area;
        QRect band;
        QRect left;
    };
    const Case cases[] = {
        {belowTint2, strip, QRect(0, 54, 1366, 714)},
        // The window manager has taken the band out already.
        {QRect(0, 54, 1366, 714), strip, QRect(0, 54, 1366, 714)},
        // A screen to the left of the strip's columns, and no band at all.
        {QRect(-1920, 0, 1920, 1080), strip, QRect(-1920, 0, 1920, 1080)},
        {belowTint2, QRect(), belowTint2},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::areaBelowBand(c.area, c.band), c.left) << describe(c.area);
}

TEST(WindowPlace, WindowsOpenWithinTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A dialog that its parent would open larger than the screen (the offscreen platform draws a thin frame).
    QWidget dialog;
    dialog.setMinimumSize(200, 150);
    new ui::WorkAreaKeeper(&dialog);
    dialog.setGeometry(area.left() - 40, area.top() + 30, area.width() + 300, area.height() + 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.frameGeometry(), area);
    dialog.hide();
    // A dialog that fits stays where it opens, over its parent.
    QWidget parent;
    parent.setGeometry(area.left() + 40, area.top() + 30, area.width() / 2, area.height() / 2);
    parent.show();
    QDialog over(&parent);
    over.resize(area.width() / 4, area.height() / 4);
    new ui::WorkAreaKeeper(&over);
    over.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
    EXPECT_LE((over.geometry().center() - parent.geometry().center()).manhattanLength(), 4)
        << describe(over.geometry()) << " over " << describe(parent.geometry());
    // The first start: nothing saved, the default size in the middle of the screen.
    platform::Settings settings(testenv::testPath(QStringLiteral(".ini")));
    QWidget window;
    window.resize(area.width() / 2, area.height() / 2);
    new ui::WindowPlace(&window, settings, QStringLiteral("dashboard.geometry"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(area.width() / 2, area.height() / 2));
    EXPECT_LE(std::abs(window.geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(window.geometry().center().y() - area.center().y()), 1);
}

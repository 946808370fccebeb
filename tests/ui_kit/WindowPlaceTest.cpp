#include "TestEnvironment.h"
#include "platform/Settings.h"
#include "ui/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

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

// Opens the settings window and the dashboard's health check on the X server of $DISPLAY as the
// program does, and prints where they are, one rectangle a line: "name x y width height". For the
// placement test; it stays until its input ends, so the windows can also be looked at.
#include "FixtureMonitor.h"
#include "app/BramblewickMacApp.h"
#include "monitor/MacMonitor.h"
#include "platform/Settings.h"
#include "testing/ManualExecutor.h"
#include "ui/MacDashboardView.h"
#include "ui/Theme.h"
#include "ui/linux/PanelWindow.h"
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
    BramblewickMacApp kestrova(AppEnvironment{[&] { return fixtureMonitorEnvironment(readings, worker, utility); }, &settings,
                                              QDBusConnection(QStringLiteral("kestrova-place-probe-no-bus"))});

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

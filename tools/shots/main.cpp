// kestrova-shots --out DIR: pictures of the tray strip, the panel, the dashboard with each tab and the dialogs,
// drawn from a monitor of made-up readings, for checking the views by eye.
#include "FixtureMonitor.h"
#include "ShotFile.h"
#include "BatteryShots.h"
#include "DialogShots.h"
#include "ListeningShots.h"
#include "IPhoneShots.h"
#include "HistoryShots.h"
#include "KitShots.h"
#include "HealthShots.h"
#include "CardShots.h"
#include "LiveShots.h"
#include "PanelShots.h"
#include "UpdateShots.h"
#include "SpeedTestShots.h"
#include "IPhoneReportShots.h"
#include "ToolArguments.h"

#include "app/BramblewickMacApp.h"
#include "monitor/MacMonitor.h"
#include "platform/QtTranslation.h"
#include "platform/Quiet.h"
#include "platform/Settings.h"
#include "ui/DashboardTabs.h"
#include "ui/MacDashboardView.h"
#include "ui/linux/MenuBarHost.h"
#include "ui/MenuBarPanel.h"
#include "ui/StatusStrip.h"
#include "ui/Theme.h"
#include "testing/ManualExecutor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

bool save(QWidget* w, const QString& path)
{
    w->ensurePolished();
    // A page put on screen is shown from the event loop, and its nested layouts settle one pass
    // later; a single pass would draw them before they have their sizes.
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
    return writeShot(w->grab(), path);
}

// A window whose page scrolls, made as tall as its whole page once it has fitted itself to the small
// offscreen screen: the picture shows every section, not only the part a screen has room for.
void showWholeForm(QWidget* window)
{
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
    auto* scroll = window->findChild<QScrollArea*>();
    // Each pass takes in what the last one left to scroll; the page rewraps as the scroll bar goes.
    for (int pass = 0; scroll && pass < 4; ++pass) {
        const int hidden = scroll->verticalScrollBar()->maximum();
        if (hidden == 0) break;
        window->resize(window->width(), window->height() + hidden);
        for (int settle = 0; settle < 3; ++settle) QApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string outArgument = "shots";
    bool real = false;
    toolargs::parse(argc, argv, {toolargs::outputFolder("--out", outArgument), toolargs::flag("--real", real)},
                    "usage: kestrova-shots [--out DIR] [--real]\n"
                    "  --out DIR  the folder the PNG files are written to (default: shots)\n"
                    "  --real     draw the cards from this machine's own readings instead of made-up ones\n");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::installQuietMessageHandler();
    platform::readCLocaleAsChinese();
    QApplication app(argc, argv);
    ui::applyDarkAppearance(app);
    const QString out = QString::fromLocal8Bit(outArgument.c_str());
    if (!QDir().mkpath(out)) {
        toolargs::complain("cannot make the folder " + outArgument);
        return 1;
    }

    // The monitor's history store and settings must not touch the user's own files.
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
    platform::Settings settings(scratch.path() + QStringLiteral("/settings.conf"));
    settings.setValue(QStringLiteral("menubar.items"), QStringLiteral("cpu,memory,network,temperature,battery"));
    if (real) return saveRealCardShots(out, 8) ? 0 : 1;

    auto readings = std::make_shared<FixtureReadings>();
    auto worker = std::make_shared<ManualExecutor>();
    auto utility = std::make_shared<ManualExecutor>();
    // No bus: the pictures never depend on the desktop the tool runs in.
    BramblewickMacApp kestrova(AppEnvironment{[&] { return fixtureMonitorEnvironment(readings, worker, utility); }, &settings,
                                              QDBusConnection(QStringLiteral("kestrova-shots-no-bus"))});
    MacMonitor& monitor = kestrova.monitor();
    for (int t = 0; t < 4; ++t) {
        monitor.tick();
        worker->runAll();
        utility->runAll();
        QApplication::processEvents();
    }

    bool ok = true;
    ok &= save(kestrova.host()->strip(), out + QStringLiteral("/strip.png"));
    kestrova.openPanel(QRect(400, 30, 0, 0));
    ok &= save(kestrova.panel(), out + QStringLiteral("/panel.png"));
    kestrova.openWindow(QStringLiteral("dashboard"));
    // The pictures show the window at its designed size, once it has fitted itself to the small offscreen screen.
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
    kestrova.dashboard()->resize(860, 720);
    for (const auto& item : dashboard::commandItems) {
        monitor.setDashboardTab(item.tab);
        ok &= save(kestrova.dashboard(), out + QStringLiteral("/dashboard-%1.png").arg(QChar(item.key)));
    }
    ok &= saveKitShots(out);
    ok &= saveHealthShots(out, monitor);
    kestrova.openWindow(QStringLiteral("settings"));
    if (ui::MacSettingsView* settingsWindow = kestrova.settingsWindow()) {
        showWholeForm(settingsWindow);
        ok &= save(settingsWindow, out + QStringLiteral("/settings.png"));
    }
    ok &= saveCardShots(out);
    ok &= saveLiveShots(out);
    ok &= saveBatteryShots(out);
    ok &= saveHistoryShots(out);
    ok &= saveUpdateShots(out);
    ok &= saveSpeedTestShots(out);
    ok &= savePanelShots(out);
    ok &= saveListeningShots(out);
    ok &= saveIPhoneShots(out);
    ok &= saveIPhoneReportShots(out);
    ok &= saveDialogShots(out);
    return ok ? 0 : 1;
}

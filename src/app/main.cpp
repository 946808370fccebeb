// 霁岩: a tray monitor of the machine's load and health.
#include "app/BramblewickMacApp.h"
#include "app/SingleInstance.h"
#include "app/SystemEnvironment.h"
#include "iphone/link/SocketStream.h"
#include "monitor/MacMonitor.h"
#include "net/HttpSession.h"
#include "platform/FreedMemory.h"
#include "platform/QtTranslation.h"
#include "platform/Quiet.h"
#include "platform/TerminationSignals.h"
#include "platform/Xdg.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    // Both before any thread starts.
    platform::allocateFromOneHeap();
    net::HttpSession::globalInit();
    platform::readCLocaleAsChinese();
    platform::installQuietMessageHandler();
    // Qt's only fatal failure here is a platform plugin without a display to connect to: say what is needed.
    platform::setFatalExplanation("霁岩需要在图形会话中运行：连接不到显示（DISPLAY 或 WAYLAND_DISPLAY）。");
    QApplication app(argc, argv);
    platform::setFatalExplanation(nullptr);
    app.setApplicationName(QStringLiteral("Kestrova"));
    app.setApplicationDisplayName(QStringLiteral("霁岩"));
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(ui::programIcon());
    ui::applyDarkAppearance(app);
    // Made before anything can be lost: a signal that comes early waits in its pipe for the event loop.
    platform::TerminationSignals endRequests;

    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = platform::dataDir();
    platform::ensureDirectory(runtime, 0700);
    SingleInstance instance(runtime);
    if (!instance.claim()) return 0;
    // Only the instance that stays shows Qt's own texts; a second start just wakes the first.
    platform::installQtTranslation(app, QLocale::system());

    auto* kestrova = new BramblewickMacApp(systemAppEnvironment());
    instance.onActivateRequest = [kestrova] { kestrova->openWindow(QStringLiteral("dashboard")); };
    // A logout, `kill`, a service stop or Ctrl+C ends the program the way its quit button does.
    QObject::connect(&endRequests, &platform::TerminationSignals::received, kestrova, &BramblewickMacApp::quit);
    // The session manager asks before the session ends, and the display may be gone before its quit
    // arrives: keep what the quit keeps now. The login item starts the program; a session that also
    // restarted it would start a second copy, which opens the dashboard at every login.
    auto keepForSession = [kestrova](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
        kestrova->save();
    };
    QObject::connect(&app, &QGuiApplication::commitDataRequest, kestrova, keepForSession);
    QObject::connect(&app, &QGuiApplication::saveStateRequest, kestrova, keepForSession);
    // Blocking device reads end at once instead of holding the exit for their socket timeout.
    QObject::connect(&app, &QApplication::aboutToQuit, [] { iphone::SocketStream::shutdownAll(); });
    // The monitor's destructor bounds the wait for background reads, so quitting never hangs.
    QObject::connect(&app, &QApplication::aboutToQuit, [kestrova] { delete kestrova; });
    return app.exec();
}

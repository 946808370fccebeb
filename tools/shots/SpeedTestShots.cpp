/*
 * Runs the speed-test tab against real HTTPS servers on loopback. LoopbackHosts gives each made-up
 * host name a server, a test CA and a connect-to map, and these go into the HTTP test config.
 * Settings and history live in a temporary folder. One SpeedTest is run three times for the idle,
 * metered-confirmation, running, done, narrow and baseline pictures. A second SpeedTest, given an
 * unreachable origin, makes the failed picture.
 */
#include "SpeedTestShots.h"
#include "ShotFile.h"

#include "LoopbackHosts.h"
#include "net/HttpSession.h"
#include "platform/Settings.h"
#include "speedtest/SpeedTest.h"
#include "ui/kit/Confirmation.h"
#include "ui/speedtest/SpeedTestView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Pumps events for up to 10 ms and then sleeps 2 ms, over and over, until done() holds. After
// limitMs (20 s by default) it gives up and returns false.
bool spinUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

bool save(QWidget& view, const QString& path)
{
    // Let rebuilt blocks lay out and the gauge's arc finish its animation.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 350) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return writeShot(view.grab(), path);
}

// Every origin and probe host ends in .test and must be one of the LoopbackHosts names, or
// connectTo has no entry for it. For example, probe id "github" maps to "github.test".
speedtest::SpeedTestEndpoints endpoints()
{
    speedtest::SpeedTestEndpoints e;
    e.makerSiteOrigin = QStringLiteral("https://maker.test");
    e.speedTestServiceOrigin = QStringLiteral("https://intl.test");
    for (const char* id : {"google", "github", "apple", "microsoft", "baidu", "wechat", "taobao", "douyin"})
        e.probeSiteHosts.emplace_back(QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral(".test"));
    return e;
}

}  // namespace

bool saveSpeedTestShots(const QString& out)
{
    net::HttpSession::globalInit();
    speedserver::LoopbackHosts hosts({"intl.test", "maker.test", "canary.test", "google.test", "github.test",
                                      "apple.test", "microsoft.test", "baidu.test", "wechat.test", "taobao.test",
                                      "douyin.test"});
    auto config = std::make_shared<net::HttpTestConfig>();
    config->caPem = hosts.caPem();
    config->connectTo = hosts.connectTo();
    // douyin.test is made to hang, so one probe host never answers.
    for (const char* slow : {"douyin.test"}) {
        speedserver::Faults f;
        f.hang = true;
        hosts.host(slow).setFaults(f);
    }
    hosts.host("maker.test").setReadRate(6e6);

    // The history's settings file lives in a temporary folder that is removed with scratch when
    // the function returns.
    QTemporaryDir scratch;
    platform::Settings settings(scratch.path() + QStringLiteral("/speed.conf"));
    speedtest::SpeedTestHistory history(settings);
    speedtest::SpeedTest::Environment env;
    env.endpoints = endpoints();
    env.http.test = config;
    env.http.gate = std::make_shared<net::MeteredGate>();
    env.timing = {1.2, 0.3, 0.1, 60};
    env.probeTimeout = 0.6;
    env.history = &history;
    // The shared settings get the mainland route here and lose it again before returning, so the
    // preference does not stay behind.
    platform::Settings::shared().setValue(speedtest::routePreferenceKey, QStringLiteral("mainland"));

    speedtest::SpeedTest test(env);
    ui::speedtab::SpeedTestView::Options options;
    options.endpoints = env.endpoints;
    options.history = &history;
    bool ok = true;
    {
        ui::speedtab::SpeedTestView view(test, false, options);
        view.resize(560, 1250);
        view.show();
        ok &= save(view, out + QStringLiteral("/speedtest-idle.png"));
        // What a metered network asks before the test starts, over the mainland route as above.
        view.setExpensive(true);
        view.startOrStop();
        // On a metered network, starting asks first; if no confirmation appears, the picture set
        // counts as failed.
        if (ui::ConfirmationDialog* metered = view.confirmation()) {
            ok &= save(*metered, out + QStringLiteral("/confirm-metered.png"));
            metered->close();
            QApplication::processEvents();
        } else {
            ok = false;
        }
        view.setExpensive(false);
        // Three runs leave three records in the history. Only the third run is caught
        // mid-download, once its live speed is above zero.
        for (int run = 0; run < 3; ++run) {
            test.start(speedtest::NetworkTestRoute::mainland, false);
            if (run == 2) {
                spinUntil([&] { return test.phase().kind == speedtest::SpeedTest::Phase::download && test.liveSpeed() > 0; });
                ok &= save(view, out + QStringLiteral("/speedtest-running.png"));
            }
            spinUntil([&] { return !test.phase().isRunning(); });
        }
        ok &= save(view, out + QStringLiteral("/speedtest-done.png"));
        // A narrow window: history rows put "对比复测" below their summary.
        view.resize(300, 1400);
        ok &= save(view, out + QStringLiteral("/speedtest-narrow.png"));
        view.resize(560, 1250);
        // The baseline picture retests against the newest record, when there is one.
        if (!history.records().empty()) {
            view.retest(history.records().back());
            ok &= save(view, out + QStringLiteral("/speedtest-baseline.png"));
        }
    }
    test.reset();
    {
        speedtest::SpeedTest::Environment broken = env;
        // nowhere.test is not among the loopback names, so this copy of the environment points the
        // test at a host it cannot reach.
        broken.endpoints.makerSiteOrigin = QStringLiteral("https://nowhere.test");
        speedtest::SpeedTest failing(broken);
        ui::speedtab::SpeedTestView view(failing, false, options);
        view.resize(560, 1250);
        view.show();
        failing.start(speedtest::NetworkTestRoute::mainland, false);
        spinUntil([&] { return !failing.phase().isRunning(); });
        ok &= save(view, out + QStringLiteral("/speedtest-failed.png"));
    }
    platform::Settings::shared().remove(speedtest::routePreferenceKey);
    return ok;
}

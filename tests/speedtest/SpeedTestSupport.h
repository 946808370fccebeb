#pragma once

#include "LoopbackHosts.h"
#include "speedtest/HttpEnvironment.h"
#include "speedtest/NetworkTestRoute.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace sttest {

inline const bool curlReady = (net::HttpSession::globalInit(), true);

inline const std::vector<std::string>& hostNames()
{
    static const std::vector<std::string> names{
        "intl.test", "maker.test", "canary.test", "google.test", "github.test", "apple.test",
        "microsoft.test", "baidu.test", "wechat.test", "taobao.test", "douyin.test"};
    return names;
}

inline speedtest::SpeedTestEndpoints testEndpoints()
{
    speedtest::SpeedTestEndpoints e;
    e.makerSiteOrigin = QStringLiteral("https://maker.test");
    e.speedTestServiceOrigin = QStringLiteral("https://intl.test");
    for (const char* id : {"google", "github", "apple", "microsoft", "baidu", "wechat", "taobao", "douyin"})
        e.probeSiteHosts.emplace_back(QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral(".test"));
    return e;
}

// Loopback servers for every test host, and an HTTP set-up that reaches them with its own gate.
struct Loopback {
    speedserver::LoopbackHosts hosts{hostNames()};
    std::shared_ptr<net::MeteredGate> gate = std::make_shared<net::MeteredGate>();
    speedtest::HttpEnvironment http;

    Loopback()
    {
        auto config = std::make_shared<net::HttpTestConfig>();
        config->caPem = hosts.caPem();
        config->connectTo = hosts.connectTo();
        http.test = config;
        http.gate = gate;
    }
    speedserver::SpeedServer& host(const std::string& name) { return hosts.host(name); }
};

// Runs the event loop until `done` holds or `limitMs` passes; true when it held.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

inline void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

}  // namespace sttest

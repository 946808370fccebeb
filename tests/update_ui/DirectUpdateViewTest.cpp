/*
 * Checks what the update view shows and when it asks the server. A table of inputs is compared
 * with the model `updateViewModel` should build from them. Two tests then drive `DirectUpdateView`
 * against a loopback HTTPS host whose answers are slowed or held open by injected faults. The
 * first makes two checks back to back and expects one request, a disabled button while loading and
 * a failed result. The second shows a view that checks on open, destroys it while its request
 * hangs, and expects nothing more to reach the server.
 */
#include "ui/update/DirectUpdateView.h"

#include "LoopbackHosts.h"
#include "ui/kit/Navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace update;

namespace {

// The comma expression runs `globalInit` during static initialization, before any test, and yields
// true so a test can assert that it ran.
const bool curlReady = (net::HttpSession::globalInit(), true);

TEST(UpdateViewModelTest, Table)
{
    using R = UpdateResult;
    // One row: the view's inputs and the model `updateViewModel` must build from them with the
    // version `v`.
    struct Case {
        bool checkOnOpen;
        bool loading;
        std::optional<R> result;
        UpdateViewModel expected;
    };
    const QString v = QStringLiteral("1.2.0");
    const Case cases[] = {
        {true, true, std::nullopt, {true, v, false, true, {}, false}},
        {false, false, std::nullopt, {false, v, true, false, {}, false}},
        {true, false, R{R::available, QStringLiteral("1.3"), std::nullopt}, {true, v, true, false, QStringLiteral("查看新版本 1.3"), true}},
        {true, false, R{R::available, QStringLiteral("1.3"), QStringLiteral("99")},
         {true, v, true, false, QStringLiteral("新版本 1.3 需要 macOS 99 或更新版本。"), false}},
        {true, false, R{R::upToDate, {}, std::nullopt}, {true, v, true, false, QStringLiteral("你正在使用最新的官网版。"), false}},
        {true, false, R{R::noRelease, {}, std::nullopt}, {true, v, true, false, QStringLiteral("官网暂时没有可下载的版本。"), false}},
        {true, false, R{R::failed, {}, std::nullopt}, {true, v, true, false, QStringLiteral("无法检查更新，请稍后再试。"), false}},
    };
    // The streamed outcome text names the failing row in the test's output.
    for (const auto& c : cases) EXPECT_EQ(updateViewModel(c.checkOnOpen, v, c.loading, c.result), c.expected) << c.expected.outcome.toStdString();
}

// Records every URL the view asks to open instead of opening it.
struct RecordingNavigator : ui::Navigator {
    QList<QUrl> opened;
    void openUrl(const QUrl& url) override { opened << url; }
};

TEST(DirectUpdateViewTest, DoubleClickRunsOneCheckAndAnUnreadableAnswerFails)
{
    ASSERT_TRUE(curlReady);
    speedserver::LoopbackHosts hosts({"maker.test"});
    auto config = std::make_shared<net::HttpTestConfig>();
    config->caPem = hosts.caPem();
    config->connectTo = hosts.connectTo();
    speedserver::Faults slow;
    // Holding the headers back 200 ms keeps the first check in flight while the second call is
    // made, so the view itself must turn the second one away.
    slow.headerDelayMs = 200;
    hosts.host("maker.test").setFaults(slow);

    RecordingNavigator navigator;
    DirectUpdateView::Options options;
    options.fetch.test = config;
    // The answer is ten bytes of body rather than a manifest, so the check is expected to end as
    // `failed`.
    options.manifestUrl = QStringLiteral("https://maker.test/__down?bytes=10");  // not a manifest
    DirectUpdateView view(false, navigator, options);
    view.show();
    auto* button = view.findChild<QPushButton*>();
    ASSERT_TRUE(button);
    view.checkForUpdate();
    view.checkForUpdate();
    // The button stays disabled for as long as a check is loading.
    EXPECT_FALSE(button->isEnabled());
    QElapsedTimer t;
    t.start();
    while (view.loading() && t.elapsed() < 10000) QTest::qWait(10);
    // The wait ends when loading stops or after 10 s; either way a result must be there.
    ASSERT_TRUE(view.result());
    EXPECT_EQ(view.result()->kind, UpdateResult::failed);
    EXPECT_TRUE(button->isEnabled());
    // Two calls, one request: the second `checkForUpdate`, made while loading, starts nothing.
    EXPECT_EQ(hosts.host("maker.test").totalRequests(), 1);
}

TEST(DirectUpdateViewTest, CheckOnOpenStartsWhenShownAndEndsWithTheView)
{
    speedserver::LoopbackHosts hosts({"maker.test"});
    auto config = std::make_shared<net::HttpTestConfig>();
    config->caPem = hosts.caPem();
    config->connectTo = hosts.connectTo();
    speedserver::Faults hang;
    hang.hang = true;
    // `hang` keeps the request open, so the view is still loading when it goes out of scope.
    hosts.host("maker.test").setFaults(hang);
    RecordingNavigator navigator;
    DirectUpdateView::Options options;
    options.fetch.test = config;
    options.manifestUrl = QStringLiteral("https://maker.test/downloads/kestrova/latest.json");
    {
        DirectUpdateView view(true, navigator, options);
        // With check-on-open set, construction alone starts nothing; `show` starts the check.
        EXPECT_FALSE(view.loading());
        view.show();
        EXPECT_TRUE(view.loading());
        // However slow the machine, the request reaches the server before the view goes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return hosts.host("maker.test").totalRequests() == 1; }, 10000));
    }  // destroyed mid-check: nothing may be left to call back
    // Gives anything the destroyed view left behind time to run or to ask again; the count must
    // stay at 1.
    QTest::qWait(100);
    EXPECT_EQ(hosts.host("maker.test").totalRequests(), 1);
}

}  // namespace

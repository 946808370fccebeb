/*
 * Tests the speed-test view against a SpeedTest model that talks to a loopback HTTP server. The
 * fixture sets short timings, a fixed wired network name and a history kept in a settings file of
 * its own. It also stores the mainland route preference in the shared settings and removes it
 * again on teardown. Views are built through makeView with test endpoints and a US region, and
 * helpers find the gauge's phase line, the start/stop button, the result tiles and the probe
 * values. Tests start runs by clicking, wait by spinning the event loop, and switch routes by
 * writing the shared preference, which the view follows at once. The last two tests build their
 * model and view without the fixture.
 */
#include "speedtest/SpeedTestSupport.h"

#include "PageGeometry.h"
#include "TestEnvironment.h"
#include "platform/Settings.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/FitSwitch.h"
#include "ui/kit/ScrollPage.h"
#include "ui/speedtest/BaselineBlock.h"
#include "ui/speedtest/SpeedTestComponents.h"
#include "ui/speedtest/SpeedTestHistoryPanel.h"
#include "ui/speedtest/SpeedTestView.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ui::speedtab;
using ui::ConfirmationDialog;
using speedtest::NetworkTestRoute;
using speedtest::SpeedTest;

namespace {

class SpeedTestViewTest : public ::testing::Test {
protected:
    SpeedTestViewTest()
    {
        env.endpoints = sttest::testEndpoints();
        env.http = loop.http;
        env.timing = {0.8, 0.25, 0.05, 60};
        env.probeTimeout = 1;
        // A fixed network label, so every record of a run names the same network.
        env.currentNetwork = [] { return QStringLiteral("有线网络"); };
        env.history = &history;
        // The route preference lives in shared settings, so it is set here and removed in the
        // destructor to keep one test's route out of the next.
        platform::Settings::shared().setValue(speedtest::routePreferenceKey, QStringLiteral("mainland"));
    }
    ~SpeedTestViewTest() override { platform::Settings::shared().remove(speedtest::routePreferenceKey); }

    // Passing expensive as true makes the start click ask for confirmation first, as
    // MeteredNetworkAsksFirst checks.
    std::unique_ptr<SpeedTestView> makeView(SpeedTest& test, bool expensive = false)
    {
        SpeedTestView::Options options;
        options.endpoints = sttest::testEndpoints();
        options.history = &history;
        options.region = [] { return std::optional<QString>(QStringLiteral("US")); };
        auto view = std::make_unique<SpeedTestView>(test, expensive, options);
        view->resize(520, 900);
        view->show();
        return view;
    }
    static QString phaseText(SpeedTestView& view)
    {
        // The gauge's third line.
        const auto labels = view.findChild<SpeedGauge*>()->findChildren<QLabel*>();
        // This depends on the order of the gauge's labels; with fewer than three it returns an
        // empty string.
        return labels.size() >= 3 ? labels[2]->text() : QString();
    }
    static QPushButton* button(SpeedTestView& view)
    {
        return view.findChild<QPushButton*>(QStringLiteral("speedTest.startStop"));
    }
    static QString tile(SpeedTestView& view, const char* name)
    {
        return view.findChild<ResultTile*>(QString::fromLatin1(name))->valueText();
    }
    static QStringList probeValues(SpeedTestView& view)
    {
        QStringList out;
        // Every probe value label has the object name "value", so this collects them all.
        for (auto* label : view.findChildren<QLabel*>(QStringLiteral("value"))) out << label->text();
        return out;
    }

    sttest::Loopback loop;
    // Each fixture gets a settings file of its own, and the history stores its records there.
    platform::Settings settings{testenv::testPath(QStringLiteral("view-settings.conf"))};
    speedtest::SpeedTestHistory history{settings};
    SpeedTest::Environment env;
};

TEST_F(SpeedTestViewTest, PhaseTextsFollowTheRun)
{
    // The run needs the curl backend; without it the test stops here.
    ASSERT_TRUE(sttest::curlReady);
    SpeedTest test(env);
    auto view = makeView(test);
    EXPECT_EQ(phaseText(*view), "点下方按钮开始");
    EXPECT_EQ(button(*view)->text(), "开始测速");
    QStringList seen;
    // Each changed signal records the phase text, and a repeat of the last entry is dropped, so
    // seen lists each distinct stage once, in order.
    QObject::connect(&test, &SpeedTest::changed, view.get(), [&] {
        const QString t = phaseText(*view);
        if (seen.isEmpty() || seen.back() != t) seen << t;
    });
    button(*view)->click();
    // The route picker stays disabled while a run is in progress.
    EXPECT_FALSE(view->findChild<QComboBox*>()->isEnabled());
    EXPECT_EQ(button(*view)->text(), "停止");
    ASSERT_TRUE(sttest::spinUntil([&] { return !test.phase().isRunning(); }, 20000));
    // The idle prompt may be recorded if changed fires before the run moves on; dropping it leaves
    // only the run's own stages.
    if (!seen.isEmpty() && seen.front() == "点下方按钮开始") seen.pop_front();
    EXPECT_EQ(seen, (QStringList{"正在测延迟…", "正在测下载…", "正在测上传…", "下载速度"}));
    EXPECT_EQ(button(*view)->text(), "重新测速");
    EXPECT_TRUE(view->findChild<QComboBox*>()->isEnabled());
    EXPECT_NE(tile(*view, "speedTest.download"), "--");

    // Another route clears the result; going back does not bring it back.
    platform::Settings::shared().setValue(speedtest::routePreferenceKey, QStringLiteral("international"));
    EXPECT_EQ(test.phase().kind, SpeedTest::Phase::idle);
    EXPECT_EQ(phaseText(*view), "点下方按钮开始");
    platform::Settings::shared().setValue(speedtest::routePreferenceKey, QStringLiteral("mainland"));
    EXPECT_EQ(tile(*view, "speedTest.download"), "--");
}

TEST_F(SpeedTestViewTest, StopDuringDownload)
{
    SpeedTest test(env);
    auto view = makeView(test);
    button(*view)->click();
    // The second click comes during the download, so it stops the run partway.
    ASSERT_TRUE(sttest::spinUntil([&] { return test.phase().kind == SpeedTest::Phase::download; }));
    button(*view)->click();
    EXPECT_EQ(phaseText(*view), "已停止，可重新开始");
    EXPECT_EQ(tile(*view, "speedTest.download"), "--");
    EXPECT_EQ(tile(*view, "speedTest.upload"), "--");
    const auto values = probeValues(*view);
    EXPECT_FALSE(values.isEmpty());
    // A stopped run leaves every probe value as dashes, not as partial results.
    for (const auto& v : values) EXPECT_EQ(v, "--");
    EXPECT_EQ(button(*view)->text(), "开始测速");

    // A page built anew starts without the stopped flag; the model lives on.
    view.reset();
    // The stopped text belongs to the view, not the model, so a new view over the same model shows
    // the start prompt, and a click moves to the latency phase before control returns.
    auto again = makeView(test);
    EXPECT_EQ(phaseText(*again), "点下方按钮开始");
    button(*again)->click();
    EXPECT_EQ(phaseText(*again), "正在测延迟…");
    // Puts the model back at rest so the started run does not go on.
    test.reset();
}

TEST_F(SpeedTestViewTest, MeteredNetworkAsksFirst)
{
    SpeedTest test(env);
    auto view = makeView(test, true);
    button(*view)->click();
    ASSERT_TRUE(view->confirmation());
    // The message names the chosen route's node, and the run does not start until the user
    // confirms.
    EXPECT_EQ(view->confirmation()->confirmation().message, "测速会连接 霁岩大陆节点，下载和上传合计最多约 128 MB，另有少量请求开销。");
    EXPECT_EQ(test.phase().kind, SpeedTest::Phase::idle);
    view->confirmation()->cancelButton()->click();
    // After cancelling, a short spin confirms that nothing started late: the phase is still idle
    // and no task was made.
    sttest::spinFor(20);
    EXPECT_EQ(test.phase().kind, SpeedTest::Phase::idle);
    EXPECT_EQ(test.task(), 0u);

    button(*view)->click();
    ASSERT_TRUE(view->confirmation());
    EXPECT_EQ(view->confirmation()->actionButton()->text(), "继续测速");
    view->confirmation()->actionButton()->click();
    // Confirming starts the run before control returns.
    EXPECT_TRUE(test.phase().isRunning());
    ASSERT_TRUE(sttest::spinUntil([&] { return !test.phase().isRunning(); }, 20000));
    ASSERT_TRUE(test.finishedRecord());
    // The finished record is marked as metered, and the download and upload endpoints on the
    // mainland host each took no more than 16 requests.
    EXPECT_EQ(test.finishedRecord()->metered, true);
    EXPECT_LE(loop.host("maker.test").requests("/kestrova-speed/v1/down"), 16);
    EXPECT_LE(loop.host("maker.test").requests("/kestrova-speed/v1/up"), 16);
}

TEST_F(SpeedTestViewTest, BaselineComparison)
{
    SpeedTest test(env);
    auto view = makeView(test);
    auto* panel = view->findChild<SpeedTestHistoryPanel*>();
    // The history panel stays hidden until the route has a record.
    EXPECT_FALSE(panel->isVisible());
    button(*view)->click();
    ASSERT_TRUE(sttest::spinUntil([&] { return !test.phase().isRunning(); }, 20000));
    ASSERT_EQ(history.records().size(), 1u);
    EXPECT_TRUE(panel->isVisible());

    auto baseline = history.records().front();
    // The baseline gets another network and no metered value, so the comparison later shows both
    // notes.
    baseline.network = QStringLiteral("Wi\u2011Fi");
    baseline.metered.reset();
    // retest enters comparison without running: the phase stays idle, the button title changes,
    // and the button moves inside the baseline block next to a hint.
    view->retest(baseline);
    auto* block = view->findChild<BaselineBlock*>();
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(test.phase().kind, SpeedTest::Phase::idle);
    EXPECT_EQ(button(*view)->text(), "开始对比复测");
    EXPECT_TRUE(block->isAncestorOf(button(*view)));
    EXPECT_TRUE(block->findChild<QLabel*>(QStringLiteral("hint")));

    button(*view)->click();
    ASSERT_TRUE(sttest::spinUntil([&] { return !test.phase().isRunning(); }, 20000));
    QStringList texts;
    for (auto* l : block->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("两次测试识别到的网络不同。"));
    EXPECT_TRUE(texts.contains("基准记录缺少计费网络设置。"));
    // After the run the block shows one NetworkComparisonRow per compared value, four in all.
    EXPECT_EQ(block->findChildren<NetworkComparisonRow*>().size(), 4);

    // Leaving comparison hides the block, moves the button back out, and restores the retry title.
    block->findChild<QPushButton*>(QStringLiteral("speedTest.exitComparison"))->click();
    EXPECT_FALSE(block->isVisible());
    EXPECT_FALSE(block->isAncestorOf(button(*view)));
    EXPECT_TRUE(button(*view)->isVisible());
    EXPECT_EQ(button(*view)->text(), "重新测速");

    // A baseline of the other route goes away with a route switch.
    view->retest(baseline);
    platform::Settings::shared().setValue(speedtest::routePreferenceKey, QStringLiteral("international"));
    EXPECT_FALSE(view->baseline());
    EXPECT_FALSE(block->isVisible());
}

TEST_F(SpeedTestViewTest, PartialRetestShowsDashForUpload)
{
    SpeedTestRecord base;
    base.id = QUuid::createUuid();
    base.download = 1e6;
    base.upload = 5e5;
    base.route = NetworkTestRoute::mainland;
    SpeedTestRecord partial = base;
    partial.upload.reset();
    const auto rows = comparisonRows(base, partial);
    // Row 1 is upload: 5e5 bytes per second times 8 is 4 Mbps. A partial record has no after
    // value, which shows as an em dash.
    EXPECT_EQ(rows[1].before, "4.0 Mbps");
    EXPECT_EQ(rows[1].after, std::nullopt);
    EXPECT_EQ(NetworkComparisonRow::valueOrDash(rows[1].after), "—");
    // A default record has no route and gets the international server line.
    EXPECT_EQ(baselineServerLine(SpeedTestRecord{}), "Cloudflare · 每个方向最长 8 秒");
}

TEST_F(SpeedTestViewTest, HistoryPanelDeletesAndClears)
{
    auto make = [](std::optional<NetworkTestRoute> route) {
        SpeedTestRecord r;
        r.id = QUuid::createUuid();
        r.download = 2e6;
        r.network = QStringLiteral("有线网络");
        r.route = route;
        return r;
    };
    // One record per route state: mainland, none and international.
    history.add(make(NetworkTestRoute::mainland));
    history.add(make(std::nullopt));
    history.add(make(NetworkTestRoute::international));
    bool retested = false;
    SpeedTestHistoryPanel panel(history, NetworkTestRoute::international, [&](const SpeedTestRecord&) { retested = true; });
    panel.resize(480, 600);
    panel.show();
    // The panel shows international records, and the route-less one counts as international, so
    // two rows show.
    EXPECT_EQ(panel.findChildren<QWidget*>(QStringLiteral("record")).size(), 2);
    panel.setCanRetest(false);
    for (auto* b : panel.findChildren<QPushButton*>(QStringLiteral("retest"))) EXPECT_FALSE(b->isEnabled());
    panel.setCanRetest(true);
    panel.findChild<QPushButton*>(QStringLiteral("retest"))->click();
    EXPECT_TRUE(retested);

    panel.findChild<QPushButton*>(QStringLiteral("clear"))->click();
    auto* box = panel.findChild<ConfirmationDialog*>(QStringLiteral("speedTest.clearConfirmation"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->actionButton()->text(), "清除");
    // Confirming clears only the records of the shown route, leaving the mainland one; with
    // nothing left to show, the panel hides.
    box->actionButton()->click();
    ASSERT_EQ(history.records().size(), 1u);
    EXPECT_EQ(history.records().front().route, NetworkTestRoute::mainland);
    EXPECT_FALSE(panel.isVisible());

    // Switching to mainland shows its record, and removing that last record hides the panel again.
    panel.setRoute(NetworkTestRoute::mainland);
    EXPECT_TRUE(panel.isVisible());
    history.remove(history.records().front().id);
    EXPECT_FALSE(panel.isVisible());
}

// The history row and the chart's legend keep one line where it fits, and stack where it does not;
// a stacked form is given the height it needs instead of overlapping what follows.
// Before any test has run, choosing the other route shows that route's sites at once, and the rows
// are there with their height (not waiting for another pass of the event loop).
TEST_F(SpeedTestViewTest, IdleRouteSwitchShowsTheOtherSites)
{
    SpeedTest test(env);
    // The route is switched with no event pass in between, so the rows must be rebuilt and visible
    // at once.
    auto view = makeView(test);
    QApplication::processEvents();
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("speedTest.probe.baidu")));
    platform::Settings::shared().setValue(speedtest::routePreferenceKey, QStringLiteral("international"));
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("speedTest.probe.baidu")));
    auto* google = view->findChild<QWidget*>(QStringLiteral("speedTest.probe.google"));
    ASSERT_TRUE(google);
    EXPECT_TRUE(google->isVisible());
}

TEST_F(SpeedTestViewTest, HistoryRowsAndLegendStackWhenNarrow)
{
    // Two international records give the panel two rows.
    for (int i = 0; i < 2; ++i) {
        SpeedTestRecord r;
        r.id = QUuid::createUuid();
        r.download = 12.5e6;
        r.upload = 3e6;
        r.latency = 18;
        r.network = QStringLiteral("有线网络");
        r.route = NetworkTestRoute::international;
        history.add(r);
    }
    struct Case {
        int width;
        bool wide;
    };
    // At 560 px the rows keep their one-line form; at 230 px they stack.
    for (const Case c : {Case{560, true}, Case{230, false}}) {
        SCOPED_TRACE(c.width);
        SpeedTestHistoryPanel panel(history, NetworkTestRoute::international, [](const SpeedTestRecord&) {});
        panel.resize(c.width, 900);
        panel.show();
        QApplication::processEvents();
        const auto rows = panel.findChildren<ui::FitSwitch*>(QStringLiteral("recordContent"));
        ASSERT_EQ(rows.size(), 2);
        for (auto* s : rows) EXPECT_EQ(s->showsWide(), c.wide);
        // Two short legend items fit even the narrow panel; only a sliver of width stacks them.
        auto* legend = panel.findChild<ui::FitSwitch*>(QStringLiteral("legend"));
        ASSERT_TRUE(legend);
        // The legend still fits in one line at 230 px; at 60 px it does not, and its stacked form
        // asks for more height than it needs at 400 px.
        EXPECT_TRUE(legend->showsWide());
        EXPECT_FALSE(legend->fits(60));
        EXPECT_GT(legend->heightForWidth(60), legend->heightForWidth(400));

        auto* row = panel.findChild<ui::FitSwitch*>(QStringLiteral("recordContent"));
        QPushButton* shownButton = nullptr;
        // Each row has a retest button for each form, so only the one visible in the panel is
        // measured.
        for (auto* b : row->findChildren<QPushButton*>(QStringLiteral("retest")))
            if (b->isVisibleTo(&panel)) shownButton = b;
        ASSERT_TRUE(shownButton);
        // The button's rectangle is mapped into the row's coordinates.
        const QRect button(shownButton->mapTo(row, QPoint(0, 0)), shownButton->size());
        // Wide: the button on the summary's line at the right; narrow: below the summary at the left.
        if (c.wide) {
            EXPECT_LT(button.top(), row->height() / 2);
        } else {
            EXPECT_LT(button.left(), row->width() / 2);
            EXPECT_GT(button.top(), 20);
        }
        // In both forms the button ends within the row, so a stacked row gets the height it needs.
        EXPECT_LE(button.bottom(), row->height());
    }
}

// The page ends at its last block plus its inset of 20, with a few records, with many, and with
// many shown in full, at a wide and a narrow window: the rows' narrow forms and wrapped notes are
// not counted at their narrowest height.
TEST_F(SpeedTestViewTest, PageEndsAtItsLastBlock)
{
    // The mainland history is refilled with count records: dates an hour apart, speeds rising with
    // i, no upload when i is a multiple of 3, and networks alternating between wired and Wi‑Fi.
    auto fill = [&](int count) {
        history.clear(NetworkTestRoute::mainland);
        for (int i = 0; i < count; ++i) {
            SpeedTestRecord r;
            r.id = QUuid::createUuid();
            r.date = Date{800000000.0 + i * 3600};
            r.download = (40 + i) * 1e6 / 8;
            if (i % 3) r.upload = (10 + i) * 1e6 / 8;
            r.latency = 12 + i;
            r.network = i % 2 ? QStringLiteral("有线网络") : QStringLiteral("Wi‑Fi");
            r.route = NetworkTestRoute::mainland;
            history.add(r);
        }
    };
    struct Case {
        int records;
        bool expanded;
    };
    // One model serves every case; each case builds a fresh view over the refilled history.
    SpeedTest test(env);
    for (const Case c : {Case{2, false}, Case{40, false}, Case{40, true}}) {
        fill(c.records);
        auto view = makeView(test);
        if (c.expanded) {
            // The show-all button only exists when there are more than five records.
            auto* more = view->findChild<QPushButton*>(QStringLiteral("showAll"));
            ASSERT_TRUE(more);
            more->click();
        }
        for (const int width : {860, 560}) {
            SCOPED_TRACE(testing::Message() << c.records << (c.expanded ? " expanded" : "") << " at " << width);
            view->resize(width, 520);
            QApplication::processEvents();
            auto* page = view->findChild<ui::ScrollPage*>();
            ASSERT_TRUE(page);
            QWidget* content = page->content();
            // The content must be taller than the viewport, so the page scrolls, and it must end
            // within 2 px of the last block's bottom plus the 20 px inset.
            ASSERT_GT(content->height(), page->viewport()->height());
            EXPECT_NEAR(content->height(), testenv::lastBlockBottom(content) + 20, 2);
        }
    }
}

// The start/stop button stays put from idle through the run to its end (a quick second click lands
// on it), although the note of the data used appears under the tiles when the run ends.
TEST_F(SpeedTestViewTest, StartStopButtonKeepsItsPlace)
{
    ASSERT_TRUE(sttest::curlReady);
    SpeedTest test(env);
    auto view = makeView(test);
    QApplication::processEvents();
    auto place = [&] {
        // Nested blocks settle one turn of the event loop after another.
        for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
        // The button's rectangle is given in the view's coordinates, so a move caused by any
        // parent counts.
        return QRect(button(*view)->mapTo(view.get(), QPoint(0, 0)), button(*view)->size());
    };
    // The same rectangle is checked right after the click, during the download, and after the end
    // when the notes show.
    const QRect idle = place();
    button(*view)->click();
    ASSERT_TRUE(test.phase().isRunning());
    EXPECT_EQ(place(), idle);
    ASSERT_TRUE(sttest::spinUntil([&] { return test.phase().kind == SpeedTest::Phase::download; }, 20000));
    EXPECT_EQ(place(), idle);
    ASSERT_TRUE(sttest::spinUntil([&] { return !test.phase().isRunning(); }, 20000));
    ASSERT_TRUE(test.finishedRecord());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("speedTest.notes"))->isVisible());
    EXPECT_EQ(place(), idle);
}

}  // namespace

TEST(SpeedTestViewBuiltIn, IdleProbeRowsOfTheChosenRoute)
{
    // This uses the built-in model and endpoints with the automatic route and a US region.
    platform::Settings::shared().setValue(speedtest::routePreferenceKey, QStringLiteral("automatic"));
    SpeedTest test;
    SpeedTestView::Options options;
    options.region = [] { return std::optional<QString>(QStringLiteral("US")); };
    SpeedTestView view(test, false, options);
    view.resize(860, 650);
    view.show();
    QApplication::processEvents();
    const auto rows = view.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^speedTest\\.probe\\.")));
    ASSERT_FALSE(rows.isEmpty());
    // After one event pass every probe row of the chosen route has a height.
    for (auto* row : rows) EXPECT_GT(row->height(), 0) << qPrintable(row->objectName());
    platform::Settings::shared().remove(speedtest::routePreferenceKey);
}

TEST(SpeedTestViewBuiltIn, RoutePickerOffersTheMainlandOnlyWithItsNode)
{
    struct Case {
        const char* makerSite;
        const char* stored;
        QStringList choices;
        const char* current;
        NetworkTestRoute route;
    };
    const QString automaticMainland = QStringLiteral("自动（中国大陆）"), automaticIntl = QStringLiteral("自动（国际）"),
                  mainland = QStringLiteral("中国大陆"), intl = QStringLiteral("国际");
    // With the first origin the picker offers no mainland entry, and a stored mainland falls back
    // to automatic, which resolves to international. With the second origin and a CN region,
    // automatic resolves to mainland, and each stored choice is selected as stored.
    const Case cases[] = {
        {"https://kestrova.invalid", "automatic", {automaticIntl, intl}, "自动（国际）", NetworkTestRoute::international},
        {"https://kestrova.invalid", "mainland", {automaticIntl, intl}, "自动（国际）", NetworkTestRoute::international},
        {"https://maker.test", "automatic", {automaticMainland, mainland, intl}, "自动（中国大陆）", NetworkTestRoute::mainland},
        {"https://maker.test", "mainland", {automaticMainland, mainland, intl}, "中国大陆", NetworkTestRoute::mainland},
        {"https://maker.test", "international", {automaticMainland, mainland, intl}, "国际", NetworkTestRoute::international},
    };
    for (const auto& c : cases) {
        platform::Settings::shared().setValue(speedtest::routePreferenceKey, QString::fromLatin1(c.stored));
        SpeedTest test;
        SpeedTestView::Options options;
        options.endpoints = sttest::testEndpoints();
        options.endpoints.makerSiteOrigin = QString::fromLatin1(c.makerSite);
        options.region = [] { return std::optional<QString>(QStringLiteral("CN")); };
        SpeedTestView view(test, false, options);
        auto* picker = view.findChild<QComboBox*>(QStringLiteral("networkTest.route"));
        ASSERT_TRUE(picker);
        QStringList choices;
        for (int i = 0; i < picker->count(); ++i) choices << picker->itemText(i);
        const std::string where = std::string(c.makerSite) + " " + c.stored;
        EXPECT_EQ(choices, c.choices) << where;
        EXPECT_EQ(picker->currentText(), QString::fromUtf8(c.current)) << where;
        EXPECT_EQ(view.resolvedRoute(), c.route) << where;
    }
    // The shared preference is removed so later tests start without it.
    platform::Settings::shared().remove(speedtest::routePreferenceKey);
}

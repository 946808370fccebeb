#include "FixtureMonitor.h"

#include "monitor/MacMonitor.h"
#include "ui/cards/DiskCard.h"
#include "ui/cards/HardwareCard.h"
#include "ui/cards/ProcessRankingCard.h"
#include "ui/cards/ProcessRow.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/LiveChart.h"
#include "ui/kit/PlaceholderText.h"
#include "ui/kit/TextLabel.h"
#include "testing/ManualExecutor.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ui::cards;

namespace {

struct MonitorFixture : ::testing::Test {
    std::shared_ptr<FixtureReadings> readings = std::make_shared<FixtureReadings>();
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> utility = std::make_shared<ManualExecutor>();
    std::unique_ptr<MacMonitor> monitor;

    void make() { monitor = std::make_unique<MacMonitor>(fixtureMonitorEnvironment(readings, worker, utility)); }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            monitor->tick();
            worker->runAll();
            QCoreApplication::processEvents();
        }
    }
    void settle()
    {
        worker->runAll();
        utility->runAll();
        QCoreApplication::processEvents();
    }
};

QStringList texts(const QWidget* root)
{
    // Replaced content goes away with the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList t;
    for (const ui::TextLabel* l : root->findChildren<ui::TextLabel*>())
        if (l->isVisibleTo(root)) t << l->text();
    for (const ui::ElidedLabel* l : root->findChildren<ui::ElidedLabel*>())
        if (l->isVisibleTo(root)) t << l->text();
    return t;
}

TEST_F(MonitorFixture, DiskCardFollowsTheDiskReading)
{
    readings->diskHealth.reset();
    make();
    int opened = 0;
    DiskCard card(*monitor, nullptr, [&] { ++opened; });
    // Before the first reading: the footnote, no chart, no totals.
    EXPECT_TRUE(texts(&card).contains(QStringLiteral("暂时读不到硬盘读写速度。")));
    EXPECT_EQ(card.findChild<ui::LiveChartView*>(), nullptr);
    EXPECT_FALSE(texts(&card).contains(QStringLiteral("开机以来读 / 写")));
    EXPECT_TRUE(texts(&card).contains(QStringLiteral("读不到 SSD 健康数据（外接硬盘或不支持 NVMe SMART 的机型）。")));

    tick(2);
    EXPECT_NE(card.findChild<ui::LiveChartView*>(), nullptr);
    EXPECT_TRUE(texts(&card).contains(QStringLiteral("开机以来读 / 写")));
    EXPECT_FALSE(texts(&card).contains(QStringLiteral("暂时读不到硬盘读写速度。")));

    readings->diskHealth = fixtureDiskHealth();
    readings->diskHealth->mediaErrors = 3;
    monitor->refreshDiskHealth();
    settle();
    EXPECT_TRUE(texts(&card).contains(QStringLiteral("介质错误")));
    EXPECT_TRUE(texts(&card).contains(QStringLiteral("有异常")));

    auto* button = card.findChild<QPushButton*>(QStringLiteral("openDiskTool"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(MonitorFixture, HardwareCardShowsThePlaceholderUntilTheInventoryArrives)
{
    make();
    HardwareCard card(*monitor);
    EXPECT_TRUE(card.showsPlaceholder());
    EXPECT_NE(card.findChild<ui::PlaceholderText*>(), nullptr);
    monitor->start();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card.showsPlaceholder());
    EXPECT_EQ(card.findChild<ui::PlaceholderText*>(), nullptr);
    EXPECT_NE(card.findChild<PartGroupView*>(QStringLiteral("芯片")), nullptr);
    EXPECT_TRUE(texts(&card).contains(QStringLiteral("屏幕面板和摄像头模组的供应商系统没有记录，所以无法显示。不读取序列号。")));
}

struct ProcessCardFixture : MonitorFixture {
    std::shared_ptr<ManualExecutor> threadWork = std::make_shared<ManualExecutor>();
    int opened = 0;
    std::unique_ptr<ProcessRankingCard> card;

    void makeCard()
    {
        make();
        card = std::make_unique<ProcessRankingCard>(
            *monitor,
            ProcessRankingCard::Options{[](int32_t pid) {
                                            return std::vector<ThreadUsage>{{uint64_t(pid), QStringLiteral("<i>t</i>"), 0.2, true}};
                                        },
                                        threadWork, [this] { ++opened; }});
    }
};

TEST_F(ProcessCardFixture, RankingArrivesAndSortingKeepsExpansions)
{
    makeCard();
    EXPECT_NE(card->findChild<ui::PlaceholderText*>(), nullptr);
    tick(3);  // the ranking is asked for on the second tick
    EXPECT_EQ(card->findChild<ui::PlaceholderText*>(), nullptr);
    EXPECT_EQ(card->findChildren<ProcessRow*>().size(), 5);

    card->toggleApp(QStringLiteral("firefox-esr"));
    card->toggleProcess(2188);
    EXPECT_NE(card->threadList(2188), nullptr);
    EXPECT_EQ(threadWork->pending(), 1u);

    card->setSortByMemory(true);
    EXPECT_TRUE(card->expandedApps().contains(QStringLiteral("firefox-esr")));
    ThreadListView* threads = card->threadList(2188);
    ASSERT_NE(threads, nullptr);
    // The list lives on across the sort change: no second read was started.
    EXPECT_EQ(threadWork->pending(), 1u);
    threadWork->runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(threads->model().state, ThreadListModel::State::list);
    EXPECT_TRUE(texts(card.get()).contains(QStringLiteral("<i>t</i>")));

    // A new ranking keeps the expanded group and thread list.
    tick(3);
    EXPECT_EQ(card->threadList(2188), threads);

    card->toggleProcess(2188);
    EXPECT_EQ(card->threadList(2188), nullptr);
    card->toggleProcess(2188);
    card->toggleApp(QStringLiteral("firefox-esr"));
    EXPECT_EQ(card->threadList(2188), nullptr);
    EXPECT_TRUE(card->expandedProcesses().contains(2188));

    auto* viewer = card->findChild<QPushButton*>(QStringLiteral("openProcessViewer"));
    ASSERT_NE(viewer, nullptr);
    viewer->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(ProcessCardFixture, AThreadListThatArrivesWhileShownGetsItsHeight)
{
    makeCard();
    QWidget frame;
    auto* box = new QVBoxLayout(&frame);
    box->addWidget(card.get());
    frame.setFixedWidth(500);
    frame.show();
    tick(3);
    card->toggleApp(QStringLiteral("firefox-esr"));
    card->toggleProcess(2188);
    QCoreApplication::processEvents();
    threadWork->runAll();
    // Each level of nesting learns of its child's new size on its own turn of the event loop.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        frame.resize(frame.width(), frame.heightForWidth(frame.width()));
    }
    ThreadListView* threads = card->threadList(2188);
    ASSERT_NE(threads, nullptr);
    ASSERT_EQ(threads->model().state, ThreadListModel::State::list);
    EXPECT_GE(threads->height(), threads->sizeHint().height());
    EXPECT_GE(threads->height(), threads->minimumSizeHint().height());
    box->removeWidget(card.get());
    card->setParent(nullptr);
}

TEST_F(ProcessCardFixture, ARefreshedThreadListKeepsItsRows)
{
    makeCard();
    tick(3);
    card->toggleApp(QStringLiteral("firefox-esr"));
    card->toggleProcess(2188);
    threadWork->runAll();
    QCoreApplication::processEvents();
    ThreadListView* threads = card->threadList(2188);
    ASSERT_NE(threads, nullptr);
    QList<ui::ElidedLabel*> rows = threads->findChildren<ui::ElidedLabel*>();
    ASSERT_EQ(rows.size(), 1);
    // The next read comes 2 s after the first result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return threadWork->pending() == 1; }, 3000));
    threadWork->runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(threads->findChildren<ui::ElidedLabel*>(), rows);
}

TEST_F(ProcessCardFixture, NamesAreShownAsPlainText)
{
    ProcessRanking ranking = fixtureRanking();
    ranking.topByCPU[0].name = QStringLiteral("<b>x</b>");
    ranking.topByCPU[0].children[0].name = QStringLiteral("<b>y</b>");
    readings->ranking = ranking;
    makeCard();
    tick(3);
    card->toggleApp(ranking.topByCPU[0].id);
    QStringList shown = texts(card.get());
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>x</b>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>y</b>")));
    for (const ui::TextLabel* l : card->findChildren<ui::TextLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
}

}  // namespace

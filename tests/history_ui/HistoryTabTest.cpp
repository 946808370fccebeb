#include "HistoryUiFixtures.h"
#include "TestEnvironment.h"
#include "history/HistoryChartSelection.h"
#include "history/HistoryEventBinding.h"
#include "monitor/HistoryStore.h"
#include "platform/Clock.h"
#include "ui/history/AlertEventSummaryView.h"
#include "ui/history/HistoryReadingSummaryView.h"
#include "ui/history/HistoryTab.h"
#include "ui/history/HistoryTabParts.h"
#include "testing/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace historyui;

namespace {

class HistoryTabTest : public ::testing::Test {
protected:
    platform::FakeClock clock{Date{820'000'000}};
    QString folder = testenv::testPath();
    std::unique_ptr<HistoryStore> store;
    StoredEventBinding binding;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();

    void SetUp() override
    {
        // Thirty minutes of history up to now, as the store finds them on disk.
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/history.jsonl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const HistoryRecord& r : minuteRecords(clock.now() - 1800, 30, 0.4)) file.write(*encodeHistoryLine(r));
        file.close();
        store = std::make_unique<HistoryStore>(folder, clock, -1);
    }

    MacAlertEvent addEvent(AlertKind kind, double extreme, double threshold)
    {
        MacAlertEvent e;
        e.id = QUuid::createUuid();
        e.kind = kind;
        e.triggeredAt = clock.now() - 600;
        e.observedDuration = 75;
        e.extreme = extreme;
        e.threshold = threshold;
        e.cpu = extreme;
        store->recordEvent(e);
        return e;
    }

    std::unique_ptr<ui::HistoryTab> makeTab()
    {
        auto tab = std::make_unique<ui::HistoryTab>(*store, binding, clock, dialogs);
        tab->resize(900, 1400);
        tab->show();
        return tab;
    }

    static QStringList labelTexts(QWidget* root)
    {
        QStringList out;
        for (auto* l : root->findChildren<QLabel*>())
            if (l->isVisibleTo(root)) out << l->text();
        return out;
    }
    static QWidget* section(QWidget* tab, const char* name)
    {
        for (auto* w : tab->findChildren<QWidget*>(QLatin1String(name)))
            if (!w->isHidden() && w->isVisibleTo(tab)) return w;
        return nullptr;
    }
};

}  // namespace

TEST_F(HistoryTabTest, ClickingAnEventFocusesItAndBackLeaves)
{
    ASSERT_GE(store->records().size(), 20u);
    const MacAlertEvent e = addEvent(AlertKind::cpu, 0.973, 0.9);
    auto tab = makeTab();
    auto* row = section(tab.get(), "eventRow");
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(binding.value(), e.id);
    QApplication::processEvents();
    auto* back = tab->findChild<QPushButton*>(QStringLiteral("backToTrends"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), QStringLiteral("返回历史趋势"));
    EXPECT_FALSE(section(tab.get(), "header"));

    // The card: the facts in one decimal, the reading in none.
    auto* card = tab->findChild<ui::AlertEventSummaryView*>();
    ASSERT_TRUE(card);
    const QStringList texts = labelTexts(card);
    EXPECT_TRUE(texts.contains(QStringLiteral("97.3%")));
    EXPECT_TRUE(texts.contains(QStringLiteral("90.0%")));
    EXPECT_TRUE(texts.contains(QStringLiteral("97%")));
    EXPECT_EQ(texts.count(QStringLiteral("未读到")), 4);  // cpu was sampled, four others were not

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(binding.value(), std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(section(tab.get(), "header"));
}

TEST_F(HistoryTabTest, AnUnknownIdShowsTheExpiredNoticeWithTheRangeContent)
{
    binding.setValue(QUuid::createUuid());
    auto tab = makeTab();
    EXPECT_TRUE(labelTexts(tab.get()).contains(QStringLiteral("这条异常记录已过期或已清除。")));
    EXPECT_TRUE(section(tab.get(), "header"));
    EXPECT_TRUE(section(tab.get(), "chartGrid"));
    QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("expiredOk")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(binding.value());
    EXPECT_FALSE(section(tab.get(), "expiredNotice"));
}

TEST_F(HistoryTabTest, AFailingClearAlertsAndKeepsTheRecords)
{
    auto tab = makeTab();
    const size_t before = store->records().size();
    QFile::remove(store->filePath());
    QDir().mkpath(store->filePath() + QStringLiteral("/inside"));  // a folder cannot be unlinked
    QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("clearHistory")), Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("清除全部历史数据？"));
    EXPECT_TRUE(tab->confirmingClear());
    dialogs->choose();
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].title, QStringLiteral("无法清除历史记录，请重试。"));
    EXPECT_TRUE(tab->clearFailed());
    EXPECT_FALSE(tab->confirmingClear());
    EXPECT_EQ(store->records().size(), before);
    EXPECT_TRUE(section(tab.get(), "chartGrid"));
    dialogs->dismiss();
    EXPECT_FALSE(tab->clearFailed());

    // Once it can go, the charts give way to the empty state and the clear button goes.
    QDir(store->filePath()).removeRecursively();
    tab->askClearHistory();
    dialogs->choose();
    QApplication::processEvents();
    EXPECT_TRUE(store->records().empty());
    EXPECT_TRUE(section(tab.get(), "emptyState"));
    EXPECT_FALSE(section(tab.get(), "clearSection"));
}

TEST_F(HistoryTabTest, ARangeChangeClearsThePin)
{
    auto tab = makeTab();
    tab->selection().setPinned(store->records().back().time);
    tab->selection().setHover(HistoryChartSelection::Hover::gap());
    tab->setRange(HistoryRange::hour);
    EXPECT_EQ(tab->selection().pinned(), std::nullopt);
    EXPECT_EQ(tab->selection().hover(), HistoryChartSelection::Hover::idle());
    EXPECT_EQ(tab->model().context.interval, 60);
    tab->setRange(HistoryRange::week);
    EXPECT_EQ(tab->model().context.interval, 900);
}

TEST_F(HistoryTabTest, ClearingEventsDropsTheFocus)
{
    addEvent(AlertKind::storage, 0.04, 0.1);
    auto tab = makeTab();
    binding.setValue(QUuid::createUuid());  // an expired id
    tab->askClearEvents();
    ASSERT_EQ(dialogs->shown.back().title, QStringLiteral("清除全部异常事件？"));
    dialogs->choose();
    QApplication::processEvents();
    EXPECT_TRUE(store->events().empty());
    EXPECT_FALSE(binding.value());
    EXPECT_FALSE(section(tab.get(), "expiredNotice"));
}

// The longest name the event log keeps stays inside the card: the card takes the width it is given and
// the name ends in an ellipsis there.
TEST_F(HistoryTabTest, TheLongestKeptTopProcessEndsInsideTheEventCard)
{
    MacAlertEvent e = addEvent(AlertKind::cpu, 0.97, 0.9);
    e.topApp = QString(256, u'x');
    ui::AlertEventSummaryView card(e);
    EXPECT_LE(card.minimumSizeHint().width(), 600);
    card.resize(600, card.sizeHint().height());
    card.show();
    QApplication::processEvents();
    const auto values = card.findChildren<QLabel*>(QStringLiteral("readingValue"));
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(values.back()->text(), *e.topApp);
    for (const QLabel* value : values)
        EXPECT_LE(value->mapTo(&card, QPoint(value->width(), 0)).x(), card.width() - 16) << value->text().size();
}

TEST_F(HistoryTabTest, StorageEventCardAndALongTopAppElidedAsPlainText)
{
    MacAlertEvent e = addEvent(AlertKind::storage, 0.04, 0.1);
    ui::AlertEventSummaryView card(e);
    EXPECT_TRUE(labelTexts(&card).contains(QStringLiteral("观测到的最低值")));

    HistoryChartSelection selection;
    HistoryChartContext c;
    auto records = minuteRecords(clock.now() - 120, 2);
    const QString name = QStringLiteral("<b>Start</b>") + QString(200, u'x') + QStringLiteral("TheEnd");
    records.back().topApp = name;
    c.points = std::make_shared<const std::vector<HistoryRecord>>(records);
    c.selection = &selection;
    ui::HistoryReadingSummaryView summary(c);
    summary.resize(400, 24);
    summary.show();
    QApplication::processEvents();
    EXPECT_EQ(summary.topAppText(), QStringLiteral("当时最占 CPU：") + name);
    QLabel* shown = nullptr;
    for (auto* l : summary.findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("当时最占"))) shown = l;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shown->text().endsWith(QStringLiteral("TheEnd")));
    EXPECT_TRUE(shown->text().contains(QChar(0x2026)));
    EXPECT_FALSE(summary.unpinVisible());
}

#include "HistoryFixtures.h"
#include "TestEnvironment.h"
#include "history/HistoryChartSelection.h"
#include "history/HistoryReadingSummaryModel.h"
#include "history/HistoryTabModel.h"
#include "monitor/HistoryStore.h"
#include "testing/FakeClock.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace historytest;
using Section = HistoryTabModel::Section;

namespace {

const Date now{820'000'000};

std::vector<MacAlertEvent> eventsNewestFirst(int count)
{
    std::vector<MacAlertEvent> out;
    for (int i = 0; i < count; ++i) out.push_back(event(AlertKind::cpu, now - 300.0 * (i + 1), i + 1));
    return out;
}

}  // namespace

TEST(HistoryRange, RawValuesTitlesAndDurations)
{
    EXPECT_EQ(historyRangeFromRawValue(QStringLiteral("week")), HistoryRange::week);
    EXPECT_EQ(historyRangeFromRawValue(QStringLiteral("Week")), std::nullopt);
    EXPECT_EQ(historyRangeFromRawValue(QString()), std::nullopt);
    QStringList titles;
    for (HistoryRange r : allHistoryRanges) {
        EXPECT_EQ(historyRangeFromRawValue(historyRangeRawValue(r)), r);
        titles << historyRangeTitle(r);
    }
    EXPECT_EQ(titles, QStringList({"1 小时", "24 小时", "7 天"}));
    EXPECT_EQ(historyRangeDuration(HistoryRange::week), 604800);
}

TEST(HistoryTabModel, FirstRun)
{
    const auto m = buildHistoryTab({}, {}, false, std::nullopt, HistoryRange::day, now, nullptr);
    EXPECT_EQ(m.sections, (std::vector<Section>{Section::header, Section::emptyState, Section::eventList}));
    ASSERT_TRUE(m.empty);
    EXPECT_EQ(m.empty->title, QStringLiteral("还没有历史数据"));
    EXPECT_EQ(m.empty->description, QStringLiteral("霁岩运行一分钟后会出现第一条记录。"));
    EXPECT_EQ(m.empty->minimumHeight, 300);
    EXPECT_FALSE(m.showsEventOptions);
    EXPECT_TRUE(m.charts.empty());
}

TEST(HistoryTabModel, NoRecordsInRangeLooksLikeAFirstRun)
{
    const auto old = minutes(now - 7200, 30);
    const auto m = buildHistoryTab(old, {}, false, std::nullopt, HistoryRange::hour, now, nullptr);
    EXPECT_EQ(m.sections, (std::vector<Section>{Section::header, Section::emptyState, Section::eventList}));
    EXPECT_FALSE(m.has(Section::clearButton));
}

TEST(HistoryTabModel, EventRowsAndMenu)
{
    const auto records = minutes(now - 1800, 30);
    const struct {
        int events;
        size_t rows;
        size_t menu;
    } cases[] = {{3, 3, 0}, {4, 3, 1}, {100, 3, 97}};
    for (const auto& c : cases) {
        const auto events = eventsNewestFirst(c.events);
        const auto m = buildHistoryTab(records, events, false, std::nullopt, HistoryRange::day, now, nullptr);
        EXPECT_EQ(m.eventRows.size(), c.rows);
        EXPECT_EQ(m.menuEvents.size(), c.menu);
        EXPECT_TRUE(m.showsEventOptions);
        EXPECT_EQ(m.sections, (std::vector<Section>{Section::header, Section::eventList, Section::readingSummary,
                                                    Section::chartGrid, Section::clearButton}));
        if (c.menu > 0) {
            EXPECT_EQ(m.menuEvents.front().id, events[3].id);  // store order, oldest last
            EXPECT_EQ(m.menuEvents.back().id, events.back().id);
            EXPECT_TRUE(m.menuEvents.front().menuText.startsWith(QStringLiteral("CPU 占用持续偏高 · ")));
        }
    }
}

TEST(HistoryTabModel, RangesPickTheirDomainAndSpacing)
{
    const auto records = minutes(now - 604800 + 30, 10080);
    const struct {
        HistoryRange range;
        double interval;
        bool dateLabels;
        size_t points;
    } cases[] = {{HistoryRange::hour, 60, false, 60}, {HistoryRange::day, 60, false, 1440},
                 {HistoryRange::week, 900, true, 673}};
    for (const auto& c : cases) {
        const auto m = buildHistoryTab(records, {}, false, std::nullopt, c.range, now, nullptr);
        EXPECT_EQ(m.context.interval, c.interval);
        EXPECT_EQ(m.context.dateLabels, c.dateLabels);
        EXPECT_EQ(m.context.domain, (DateRange{now - historyRangeDuration(c.range), now}));
        EXPECT_NEAR(double(m.context.records().size()), double(c.points), 1);
        EXPECT_FALSE(m.context.eventDate);
        EXPECT_EQ(m.charts.size(), 4u);
    }
}

TEST(HistoryTabModel, ExpiredIdShowsTheNoticeWithTheRangeContent)
{
    const auto records = minutes(now - 1800, 30);
    const auto m = buildHistoryTab(records, eventsNewestFirst(2), true, QUuid::createUuid(), HistoryRange::day, now,
                                   nullptr);
    EXPECT_EQ(m.sections,
              (std::vector<Section>{Section::saveFailedNotice, Section::expiredNotice, Section::header, Section::eventList,
                                    Section::readingSummary, Section::chartGrid, Section::clearButton}));
    EXPECT_FALSE(m.focusedEvent);
}

TEST(HistoryTabModel, FocusedEvent)
{
    HistoryChartSelection selection;
    const auto events = eventsNewestFirst(5);
    const MacAlertEvent& e = events[4];
    const auto records = minutes(e.triggeredAt - 3000, 100);
    const auto m = buildHistoryTab(records, events, false, e.id, HistoryRange::week, now, &selection);
    ASSERT_TRUE(m.focusedEvent);
    EXPECT_EQ(m.focusedEvent->id, e.id);
    EXPECT_EQ(m.sections, (std::vector<Section>{Section::focusedEvent, Section::readingSummary, Section::eventChart,
                                                Section::chartGrid}));
    // Twenty minutes around the event on raw minutes, whatever the range.
    EXPECT_EQ(m.context.domain, (DateRange{e.triggeredAt - 600, e.triggeredAt + 600}));
    EXPECT_EQ(m.context.interval, 60);
    EXPECT_FALSE(m.context.dateLabels);
    EXPECT_EQ(m.context.eventDate, e.triggeredAt);
    EXPECT_EQ(m.context.selection, &selection);
    EXPECT_EQ(m.context.records().size(), 21u);
    ASSERT_TRUE(m.eventChart);
    EXPECT_EQ(m.eventChart->chart.title, QStringLiteral("CPU"));
    EXPECT_EQ(m.charts.front().title, QStringLiteral("内存"));
    EXPECT_TRUE(m.eventRows.empty());
}

TEST(HistoryTabModel, FocusedEventWithoutPoints)
{
    const auto events = eventsNewestFirst(1);
    const auto m = buildHistoryTab({}, events, false, events[0].id, HistoryRange::day, now, nullptr);
    EXPECT_EQ(m.sections, (std::vector<Section>{Section::focusedEvent, Section::emptyState}));
    ASSERT_TRUE(m.empty);
    EXPECT_EQ(m.empty->title, QStringLiteral("这段时间暂无曲线"));
    EXPECT_EQ(m.empty->description, QStringLiteral("上方仍可查看提醒触发时的读数。"));
    EXPECT_EQ(m.empty->minimumHeight, 160);
}

TEST(HistoryTabModel, HandEditedValuesOutsideTheirRangeAreNeverDrawn)
{
    // Honest minutes with every reading, and between them the same minute edited by hand.
    const QByteArray threeHundredDigits = "1" + QByteArray(299, '0');
    const std::pair<const char*, QByteArray> edits[] = {
        {"cpu", "1e999"},   {"cpu", "NaN"},           {"cpu", "-5"},          {"cpu", "1e308"},
        {"memory", "-0.5"}, {"battery", "1e300"},     {"gpu", "-2"},          {"down", "-1024"},
        {"up", "1e200"},    {"temperature", threeHundredDigits},              {"power", "-12"},
        {"peakTemperature", "-" + threeHundredDigits}, {"pressureLevel", "9"}, {"thermalLevel", "-3"},
    };
    QByteArray file;
    std::vector<HistoryRecord> kept;
    Date time = now - 3000;
    for (const auto& [key, value] : edits) {
        kept.push_back(recordWithEveryReading(time));
        file += *encodeHistoryLine(kept.back());
        time = time + 60;
        QString edited = QString::fromLatin1(*encodeHistoryLine(recordWithEveryReading(time)));
        edited.replace(QRegularExpression(QStringLiteral("\"%1\":[^,}]+").arg(QLatin1String(key))),
                       QStringLiteral("\"%1\":%2").arg(QLatin1String(key), QString::fromLatin1(value)));
        file += edited.toLatin1();
        time = time + 60;
    }

    const QString folder = testenv::testPath();
    testenv::writeFile(folder.toStdString() + "/history.jsonl", file.toStdString());
    platform::FakeClock clock(now);
    HistoryStore store(folder, clock, -1);
    EXPECT_EQ(store.records(), kept);
    QFile rewritten(store.filePath());  // the edited lines leave the file like any unreadable line
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_EQ(rewritten.readAll().count('\n'), qsizetype(kept.size()));

    // Every text a chart or the summary can show: each series' reading of every point, the axis ends.
    for (HistoryRange range : allHistoryRanges) {
        const auto m = buildHistoryTab(store.records(), {}, false, std::nullopt, range, now, nullptr);
        QStringList texts;
        if (auto when = historyReadingSummary(m.context).timeText) texts << *when;
        for (const HistoryTrendChart& chart : m.charts) {
            texts << chart.scale.valueText(chart.yDomain.lower, true) << chart.scale.valueText(chart.yDomain.upper, true);
            for (size_t s = 0; s < chart.series.size(); ++s)
                for (const HistoryRecord& r : chart.context.records()) texts << chart.readingText(s, &r);
        }
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(QStringLiteral("inf")) || text.contains(QStringLiteral("nan")) ||
                         text.contains(u'-') || text.size() > 16)
                << qPrintable(text);
        }
    }
}

/*
 * Tests the chart selection state, a hover plus an optional pinned date, and how
 * HistoryChartContext maps dates and that selection to records. It also covers how makeSamples
 * splits a series into line segments. contextOf stores the records with a sampling interval, 60 s
 * for minutes or 900 s for buckets, and that interval sets how far recordNear and line joining
 * reach. selectedRecord's precedence is checked step by step: hover, then pin, then focused alert,
 * then the latest record, with a gap hover meaning none.
 */
#include "HistoryFixtures.h"
#include "history/HistoryChartSelection.h"
#include "history/HistoryTrendChart.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <cmath>

using namespace historytest;
using Hover = HistoryChartSelection::Hover;

namespace {

const Date ten{800'000'000};  // "10:00"

HistoryChartContext contextOf(std::vector<HistoryRecord> records, double interval = 60)
{
    HistoryChartContext c;
    c.points = std::make_shared<const std::vector<HistoryRecord>>(std::move(records));
    c.interval = interval;
    return c;
}

}  // namespace

// The setters emit only on a change. Setting idle and no pin at the start emits nothing. Two equal
// samples count once, and a new time plus a gap add two more, giving three hover signals.
TEST(HistoryChartSelection, EqualWritesDoNotSignal)
{
    HistoryChartSelection s;
    QSignalSpy hover(&s, &HistoryChartSelection::hoverChanged);
    QSignalSpy pinned(&s, &HistoryChartSelection::pinnedChanged);
    s.setHover(Hover::idle());
    s.setPinned(std::nullopt);
    EXPECT_EQ(hover.count() + pinned.count(), 0);
    s.setHover(Hover::sample(ten));
    s.setHover(Hover::sample(ten));
    s.setHover(Hover::sample(ten + 60));
    s.setHover(Hover::gap());
    s.setHover(Hover::gap());
    EXPECT_EQ(hover.count(), 3);
    s.setPinned(ten);
    s.setPinned(ten);
    EXPECT_EQ(pinned.count(), 1);
}

TEST(HistoryChartSelection, SelectedDate)
{
    HistoryChartSelection s;
    EXPECT_EQ(s.selectedDate(), std::nullopt);
    s.setPinned(ten);
    EXPECT_EQ(s.selectedDate(), ten);
    // A hover sample overrides the pin, and a gap hover yields no date even while a pin is set.
    s.setHover(Hover::sample(ten + 60));
    EXPECT_EQ(s.selectedDate(), ten + 60);
    s.setHover(Hover::gap());
    EXPECT_EQ(s.selectedDate(), std::nullopt);
}

TEST(HistoryChartContext, RecordNear)
{
    EXPECT_EQ(contextOf({}).recordNear(ten), nullptr);
    const auto c = contextOf(minutes(ten, 2));
    const struct {
        double offset;
        int index;  // −1: none
    } cases[] = {{30, 0}, {31, 1}, {-54, 0}, {-54.5, -1}, {60 + 54, 1}, {60 + 54.5, -1}, {0, 0}, {60, 1}};
    for (const auto& k : cases) {
        const HistoryRecord* r = c.recordNear(ten + k.offset);
        if (k.index < 0)
            EXPECT_EQ(r, nullptr) << k.offset;
        else
            EXPECT_EQ(r, &c.records()[size_t(k.index)]) << k.offset;
    }
    // With 900 s buckets the reach is 810 s, again 0.9 of the interval.
    const auto buckets = contextOf(minutes(ten, 1), 900);
    EXPECT_NE(buckets.recordNear(ten + 810), nullptr);
    EXPECT_EQ(buckets.recordNear(ten + 810.5), nullptr);
}

TEST(HistoryChartContext, SelectedRecordPrecedence)
{
    HistoryChartSelection s;
    auto c = contextOf(minutes(ten, 10));
    c.selection = &s;
    const auto& r = c.records();
    EXPECT_EQ(c.selectedRecord(), &r[9]);  // the latest
    c.eventDate = ten + 120;
    EXPECT_EQ(c.selectedRecord(), &r[2]);  // the focused alert
    s.setPinned(ten + 300);
    EXPECT_EQ(c.selectedRecord(), &r[5]);  // the pin
    s.setHover(Hover::sample(ten + 420));
    EXPECT_EQ(c.selectedRecord(), &r[7]);  // the hover
    s.setHover(Hover::gap());
    EXPECT_EQ(c.selectedRecord(), nullptr);  // a gap, pinned or not
    s.setHover(Hover::idle());
    // A pin 5000 s from every record matches nothing, and it still takes precedence over the
    // latest-record fallback.
    s.setPinned(ten + 5000);
    EXPECT_EQ(c.selectedRecord(), nullptr);  // a pin far from every point
    EXPECT_EQ(contextOf({}).selectedRecord(), nullptr);
}

TEST(HistoryTrendChart, SamplesBreakOnGapsOnly)
{
    using Sample = HistoryTrendChart::Sample;
    // The series reads each record's cpu value as an optional.
    const HistoryTrendChart::Series cpu{QStringLiteral("CPU"), Palette::green,
                                        [](const HistoryRecord& r) -> std::optional<double> { return r.cpu; }};
    // 10:00, 10:01 and 10:03: a line and an isolated point.
    auto records = minutes(ten, 4);
    records.erase(records.begin() + 2);
    for (auto& r : records) r.cpu = 0.5;
    // Neighbours join when they are at most 96 s apart at a 60 s interval, 1.6 times the interval.
    // Each break starts the next segment number, and a segment of one sample is marked isolated.
    EXPECT_EQ(HistoryTrendChart::makeSamples(cpu, contextOf(records)),
              (std::vector<Sample>{{ten, 0.5, 1, false}, {ten + 60, 0.5, 1, false}, {ten + 180, 0.5, 2, true}}));

    // Exactly 96 s apart joins.
    records = {recordAtUnix(ten.toUnix()), recordAtUnix(ten.toUnix() + 96)};
    const auto joined = HistoryTrendChart::makeSamples(cpu, contextOf(records));
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[1].segment, 1);

    // A NaN between neighbours 60 s away is skipped; the kept ones, 120 s apart, break the line.
    records = minutes(ten, 3);
    records[1].cpu = std::nan("");
    const auto broken = HistoryTrendChart::makeSamples(cpu, contextOf(records));
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].segment, 1);
    EXPECT_EQ(broken[1].segment, 2);
    EXPECT_TRUE(broken[0].isolated && broken[1].isolated);

    // Absent values are skipped too; buckets join up to 1440 s.
    const HistoryTrendChart::Series gpu{QStringLiteral("GPU"), Palette::pink,
                                        [](const HistoryRecord& r) { return r.gpu; }};
    records = minutes(ten, 3);
    records[0].gpu = 0.1;
    records[2].gpu = 0.2;
    // At a 900 s interval the joining limit is 1440 s, again 1.6 times, so the 120 s gap left by
    // the missing value stays within one segment.
    const auto sparse = HistoryTrendChart::makeSamples(gpu, contextOf(records, 900));
    ASSERT_EQ(sparse.size(), 2u);
    EXPECT_EQ(sparse[1].segment, 1);
    // When no record has a gpu value, there are no samples at all.
    EXPECT_TRUE(HistoryTrendChart::makeSamples(gpu, contextOf(minutes(ten, 3))).empty());
}

#include "HistoryFixtures.h"
#include "history/AlertEventSummaryModel.h"
#include "history/HistoryChartSelection.h"
#include "history/HistoryReadingSummaryModel.h"
#include "platform/DateText.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace historytest;

namespace {

const Date instant{819079407};  // 2026-12-16 02:03:27 UTC
const QLocale zh(QLocale::Chinese, QLocale::China);
const QTimeZone shanghai("Asia/Shanghai");

}  // namespace

TEST(DurationText, WholeSecondsInAtMostTwoUnits)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{59.9, "59秒"}, {3725, "1小时2分钟"}, {0, "0秒"}, {75, "1分钟15秒"}, {3600, "1小时"},
                 {90061, "25小时1分钟"}, {std::nan(""), "—"}, {inf, "—"}, {-1, "—"}, {1e300, "—"}};
    for (const auto& c : cases) EXPECT_EQ(history::durationText(c.seconds, zh), QString::fromUtf8(c.text)) << c.seconds;
    EXPECT_EQ(history::durationText(3725, QLocale(QLocale::English)), QStringLiteral("1 hr, 2 min"));
}

TEST(EventValueText, ByKind)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        AlertKind kind;
        double value;
        const char* text;
    } cases[] = {{AlertKind::cpu, 0.973, "97.3%"}, {AlertKind::storage, 0.05, "5.0%"},
                 {AlertKind::memory, 2, "紧张"},   {AlertKind::memory, 1.5, "—"},
                 {AlertKind::memory, 5, "未知"},   {AlertKind::thermal, 3, "过热"},
                 {AlertKind::thermal, 7, "未知"},  {AlertKind::thermal, std::nan(""), "—"},
                 {AlertKind::thermal, inf, "—"},   {AlertKind::thermal, 1e17, "未知"},
                 {AlertKind::temperature, 97.4, "97.4°C"}};
    for (const auto& c : cases)
        EXPECT_EQ(history::eventValueText(c.kind, c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(DateText, ChineseTextsInTheGivenZone)
{
    using platform::DateStyle;
    const struct {
        DateStyle style;
        const char* text;
    } cases[] = {{DateStyle::dateTime, "2026年12月16日 10:03"},  {DateStyle::dateTimeSeconds, "2026年12月16日 10:03:27"},
                 {DateStyle::monthDayTime, "12月16日 10:03"},   {DateStyle::monthDay, "12月16日"},
                 {DateStyle::time, "10:03"},                     {DateStyle::date, "2026年12月16日"}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::dateText(instant, c.style, zh, shanghai), QString::fromUtf8(c.text));
    // No language chosen (the POSIX locale) reads as Chinese.
    EXPECT_EQ(platform::dateText(instant, DateStyle::time, QLocale::c(), shanghai), QStringLiteral("10:03"));
}

TEST(AlertEventSummaryModel, CpuEventFacts)
{
    MacAlertEvent e = event(AlertKind::cpu, instant);
    e.cpu = 0.973;
    e.observedDuration = 3725;
    e.topApp = QStringLiteral("<b>ffmpeg</b>");
    const auto m = history::alertEventSummary(e, zh);
    EXPECT_EQ(m.title, QStringLiteral("CPU 占用持续偏高"));
    EXPECT_EQ(m.symbol, QStringLiteral("cpu"));
    EXPECT_EQ(m.facts[0].label, QStringLiteral("观测到的最高值"));
    EXPECT_EQ(m.facts[0].value, QStringLiteral("97.3%"));
    EXPECT_TRUE(m.facts[0].emphasized);
    EXPECT_EQ(m.facts[1].value, QStringLiteral("90.0%"));
    EXPECT_EQ(m.facts[2].value, QStringLiteral("1小时2分钟"));
    EXPECT_EQ(m.readings[0].value, QStringLiteral("97%"));
    ASSERT_TRUE(m.topApp);
    EXPECT_EQ(m.topApp->label, QStringLiteral("同时采样到的高占用进程"));
    EXPECT_EQ(m.topApp->value, QStringLiteral("<b>ffmpeg</b>"));
}

TEST(AlertEventSummaryModel, StorageEventWithNothingSampled)
{
    MacAlertEvent e = event(AlertKind::storage, instant);
    e.extreme = 0.042;
    e.thermalLevel = 7;
    const auto m = history::alertEventSummary(e, zh);
    EXPECT_EQ(m.facts[0].label, QStringLiteral("观测到的最低值"));
    EXPECT_EQ(m.facts[0].value, QStringLiteral("4.2%"));
    int missing = 0;
    for (const auto& r : m.readings) missing += r.value == QStringLiteral("未读到");
    EXPECT_EQ(missing, 5);
    EXPECT_EQ(m.readings[3].label, QStringLiteral("发热状态"));
    EXPECT_EQ(m.readings[3].value, QStringLiteral("未知"));
    EXPECT_FALSE(m.topApp);
}

TEST(HistoryReadingSummaryModel, FollowsTheSelection)
{
    HistoryChartSelection s;
    HistoryChartContext c;
    auto records = minutes(instant, 3);
    records[2].topApp = QStringLiteral("Safari");
    c.points = std::make_shared<const std::vector<HistoryRecord>>(records);
    c.selection = &s;

    auto m = historyReadingSummary(c, zh);
    EXPECT_EQ(m.symbol, QStringLiteral("clock"));
    EXPECT_EQ(m.topAppText, QStringLiteral("当时最占 CPU：Safari"));
    EXPECT_FALSE(m.showsUnpin);

    s.setPinned(instant);
    m = historyReadingSummary(c, zh);
    EXPECT_EQ(m.symbol, QStringLiteral("pin"));
    EXPECT_TRUE(m.showsUnpin);
    EXPECT_FALSE(m.topAppText);  // the pinned record names no app

    s.setHover(HistoryChartSelection::Hover::gap());
    m = historyReadingSummary(c, zh);
    EXPECT_FALSE(m.timeText);  // "无数据", pin and button stay
    EXPECT_TRUE(m.showsUnpin);
}

#include "ReportFixtures.h"

#include "ui/listening/ListeningPageModel.h"
#include "ui/listening/ListeningTexts.h"

#include <gtest/gtest.h>

using namespace ui::listening;
using fixtures::u;

namespace {

struct DurationCase {
    double seconds;
    const char* chinese;
    const char* english;
};

}  // namespace

TEST(ListeningTexts, DurationsKeepSecondsBelowAMinuteAndHoursAndMinutesAbove)
{
    const QLocale zh(QLocale::Chinese, QLocale::China), en(QLocale::English, QLocale::UnitedStates);
    const DurationCase cases[] = {
        {30, "30秒", "30 sec"},             {59.9, "59秒", "59 sec"},  {0.4, "0秒", "0 sec"},
        {60, "1分钟", "1 min"},             {119, "1分钟", "1 min"},   {7200, "2小时", "2 hr"},
        {3661, "1小时1分钟", "1 hr, 1 min"}, {0, "0分钟", "0 min"},     {-90, "-1分钟", "-1 min"},
        {3600 * 1234 + 59, "1,234小时", "1,234 hr"},
    };
    for (const DurationCase& c : cases) {
        EXPECT_EQ(durationText(c.seconds, zh), u(c.chinese)) << c.seconds;
        EXPECT_EQ(durationText(c.seconds, en), u(c.english)) << c.seconds;
    }
    // The POSIX locale (no language chosen) writes Chinese, like every other text.
    EXPECT_EQ(durationText(3661, QLocale::c()), u("1小时1分钟"));
}

TEST(ListeningTexts, LevelsShowOneFractionDigitOnlyWhenThereIsOne)
{
    const QLocale zh(QLocale::Chinese, QLocale::China), de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(averageLevelText(72.5, zh), u("72.5 dB(A)"));
    EXPECT_EQ(averageLevelText(72, zh), u("72 dB(A)"));
    EXPECT_EQ(averageLevelText(71.96, zh), u("72 dB(A)"));
    EXPECT_EQ(averageLevelText(72.5, de), u("72,5 dB(A)"));
    EXPECT_EQ(shortNumberText(0.5, zh), u("0.5"));
}

TEST(ListeningTexts, AnUnknownZoneNameFallsBackToTheCurrentZone)
{
    EXPECT_EQ(reportZone(u("Europe/Berlin")).id(), QByteArray("Europe/Berlin"));
    EXPECT_EQ(reportZone(u("Mars/Olympus_Mons")).id(), QTimeZone::systemTimeZone().id());
    listening::ListeningReport r = fixtures::report();
    r.timeZoneIdentifier = u("Mars/Olympus_Mons");
    EXPECT_EQ(summaryTexts(r, std::nullopt, QLocale(QLocale::Chinese)).firstRecord, u("2026年3月10日"));
}

TEST(ListeningPage, StateAndControlsFollowTheStoreAndTheImport)
{
    const QString storeError = u("导出文件不完整。"), localError = u("清除失败，请重试。");
    struct Case {
        const char* name;
        PageInputs in;
        PageState out;
    };
    const Case cases[] = {
        {"first visit, reading", {false, true, false, false, false, {}, {}}, {PageContent::loading, false, true, false, true, {}}},
        {"nothing saved", {false, false, false, false, false, {}, {}}, {PageContent::empty, false, true, false, true, {}}},
        {"saved report", {true, false, false, false, true, {}, {}}, {PageContent::report, false, true, true, true, {}}},
        {"unreadable file kept", {false, false, false, false, true, storeError, {}},
         {PageContent::empty, false, true, true, true, storeError}},
        {"own import under way", {true, false, true, true, true, {}, {}}, {PageContent::report, true, false, true, false, {}}},
        {"store still busy after the task", {false, false, true, false, false, {}, {}},
         {PageContent::empty, true, true, false, true, {}}},
        {"task set before the store starts", {false, false, false, true, false, {}, {}},
         {PageContent::empty, true, false, false, false, {}}},
        {"store error before the tab's own", {true, false, false, false, true, storeError, localError},
         {PageContent::report, false, true, true, true, storeError}},
        {"the tab's own error", {true, false, false, false, true, {}, localError},
         {PageContent::report, false, true, true, true, localError}},
    };
    for (const Case& c : cases) EXPECT_EQ(listeningPage(c.in), c.out) << c.name;
}

TEST(ListeningPage, SummaryRowsAndFilterFollowTheShownHeadphone)
{
    const QLocale zh(QLocale::Chinese, QLocale::China);
    const listening::ListeningReport r = fixtures::report();
    EXPECT_EQ(summaryTexts(r, std::nullopt, zh),
              (SummaryTexts{u("全部耳机"), u("1小时30分钟"), u("2026年3月10日"), u("72.5 dB(A)"), true}));
    EXPECT_EQ(summaryTexts(r, 0, zh), (SummaryTexts{u("未识别耳机"), u("50分钟"), u("2026年3月10日"), u("无音量记录"), false}));
    EXPECT_EQ(summaryTexts(r, 1, zh).filterTitle, u("AirPods Pro"));
    // An index outside the list shows all headphones.
    EXPECT_EQ(summaryTexts(r, 2, zh).filterTitle, u("全部耳机"));
    EXPECT_EQ(summaryTexts(r, -1, zh).filterTitle, u("全部耳机"));

    EXPECT_EQ(headphoneRows(r, 1, zh),
              (std::vector<HeadphoneRowModel>{{u("未识别耳机"), u("50分钟"), 3000.0 / 5400, false},
                                              {u("AirPods Pro"), u("40分钟"), 2400.0 / 5400, true}}));

    // Below one second of listening in all, a bar shows the headphone's own seconds, at most 1.
    listening::ListeningReport tiny = r;
    tiny.all.duration = 0.8;
    tiny.devices[0].summary.duration = 0.5;
    tiny.devices[1].summary.duration = 1.7;
    const auto rows = headphoneRows(tiny, std::nullopt, zh);
    EXPECT_DOUBLE_EQ(rows[0].share, 0.5);
    EXPECT_DOUBLE_EQ(rows[1].share, 1.0);

    EXPECT_EQ(toggledDevice(std::nullopt, 1), 1);
    EXPECT_EQ(toggledDevice(1, 1), std::nullopt);
    EXPECT_EQ(toggledDevice(0, 1), 1);
}

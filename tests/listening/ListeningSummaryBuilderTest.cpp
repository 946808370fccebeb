#include "listening/Cancellation.h"
#include "listening/ListeningReport.h"
#include "listening/ReportError.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

using namespace listening;

namespace {

const QTimeZone shanghai("Asia/Shanghai");
const QTimeZone berlin("Europe/Berlin");

// A local wall-clock time of `zone` as a Date.
Date at(const QTimeZone& zone, int y, int mo, int d, int h, int mi = 0)
{
    return Date::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi), zone));
}

ListeningSample S(Date start, Date end, std::optional<double> db = std::nullopt, std::optional<QString> name = std::nullopt)
{
    return {start, end, db, name};
}

Date sh(int h, int mi = 0, int day = 1) { return at(shanghai, 2024, 3, day, h, mi); }

TEST(ListeningSummaryBuilder, OverlapsCountOnceAndLevelsAverageByEnergy)
{
    const ListeningReport r = ListeningReport::build(
        {S(sh(10, 15), sh(10, 45)), S(sh(10, 20), sh(10, 40), 80), S(sh(10), sh(10, 30), 60)}, shanghai, Date{5});
    ASSERT_EQ(r.all.days.size(), 1u);
    EXPECT_EQ(r.all.days[0].date, sh(0));
    EXPECT_DOUBLE_EQ(r.all.days[0].duration, 2700);
    const double expected = 10 * std::log10((1800 * 1e6 + 600 * 1e8) / 2400);
    EXPECT_NEAR(*r.all.days[0].averageDecibels, 74.108, 0.0005);
    EXPECT_DOUBLE_EQ(*r.all.days[0].averageDecibels, expected);
    EXPECT_EQ(r.all.firstRecord, sh(0));
    EXPECT_EQ(r.importedAt, Date{5});
    EXPECT_EQ(r.timeZoneIdentifier, "Asia/Shanghai");
    ASSERT_EQ(r.devices.size(), 1u);
    EXPECT_FALSE(r.devices[0].name);
    EXPECT_EQ(r.devices[0].summary, r.all);
    EXPECT_TRUE(r.isValid());
}

TEST(ListeningSummaryBuilder, SummaryAverageIsOverAllMeasuredTime)
{
    const ListeningReport r =
        ListeningReport::build({S(sh(10), sh(11), 60), S(sh(10, 0, 2), sh(11, 0, 2), 80)}, shanghai, Date{});
    ASSERT_EQ(r.all.days.size(), 2u);
    EXPECT_NEAR(*r.all.averageDecibels, 77.033, 0.0005);
    EXPECT_DOUBLE_EQ(r.all.duration, 7200);
}

TEST(ListeningSummaryBuilder, DaysAreTheCalendarsDays)
{
    // Over midnight: split at the day boundary.
    ListeningReport r = ListeningReport::build({S(sh(23, 30), sh(0, 30, 2), 70)}, shanghai, Date{});
    ASSERT_EQ(r.all.days.size(), 2u);
    EXPECT_EQ(r.all.days[0].duration, 1800);
    EXPECT_EQ(r.all.days[1].duration, 1800);
    EXPECT_EQ(r.all.days[1].date, sh(0, 0, 2));
    EXPECT_EQ(r.all.firstRecord, sh(0));  // the day's start, not the sample's

    // Berlin's day of the spring change has 23 hours: a sample of the whole day fills exactly it.
    const Date march31 = at(berlin, 2024, 3, 31, 0), april1 = at(berlin, 2024, 4, 1, 0);
    EXPECT_EQ(april1 - march31, 23 * 3600);
    r = ListeningReport::build({S(march31 - 600, april1 + 600)}, berlin, Date{});
    ASSERT_EQ(r.all.days.size(), 3u);
    EXPECT_EQ(r.all.days[1].date, march31);
    EXPECT_EQ(r.all.days[1].duration, 23 * 3600);
    EXPECT_EQ(r.all.days[2].date, april1);
    // The autumn day has 25.
    const Date oct27 = at(berlin, 2024, 10, 27, 0), oct28 = at(berlin, 2024, 10, 28, 0);
    r = ListeningReport::build({S(oct27, oct28)}, berlin, Date{});
    ASSERT_EQ(r.all.days.size(), 1u);
    EXPECT_EQ(r.all.days[0].duration, 25 * 3600);

    // São Paulo 2018-11-04 had no midnight: the day starts at 01:00.
    const QTimeZone saoPaulo("America/Sao_Paulo");
    const Date nov4 = Date::fromUnix(1541300400);  // 2018-11-04 01:00 -02
    r = ListeningReport::build({S(nov4 - 3600, nov4 + 3600)}, saoPaulo, Date{});
    ASSERT_EQ(r.all.days.size(), 2u);
    EXPECT_EQ(r.all.days[1].date, nov4);
    EXPECT_EQ(r.all.days[1].duration, 3600);
    EXPECT_EQ(r.timeZoneIdentifier, "America/Sao_Paulo");
}

TEST(ListeningSummaryBuilder, SampleOrderDecidesWhichLevelCounts)
{
    // Inside a longer one: no extra duration; a level only where no earlier level covers.
    ListeningReport r = ListeningReport::build({S(sh(10), sh(11)), S(sh(10, 10), sh(10, 20), 70)}, shanghai, Date{});
    EXPECT_EQ(r.all.duration, 3600);
    EXPECT_DOUBLE_EQ(*r.all.averageDecibels, 70);
    r = ListeningReport::build({S(sh(10), sh(11), 60), S(sh(10, 10), sh(10, 20), 90)}, shanghai, Date{});
    EXPECT_DOUBLE_EQ(*r.all.averageDecibels, 60);
    // Same start: the longer one first; same start and end: the louder one's level.
    r = ListeningReport::build({S(sh(10), sh(10, 30), 90), S(sh(10), sh(11), 60)}, shanghai, Date{});
    EXPECT_DOUBLE_EQ(*r.all.averageDecibels, 60);
    r = ListeningReport::build({S(sh(10), sh(11), 60), S(sh(10), sh(11), 90), S(sh(10), sh(11))}, shanghai, Date{});
    EXPECT_DOUBLE_EQ(*r.all.averageDecibels, 90);
    // No level anywhere: built, averages absent.
    r = ListeningReport::build({S(sh(10), sh(11))}, shanghai, Date{});
    EXPECT_FALSE(r.all.averageDecibels);
    EXPECT_FALSE(r.all.days[0].averageDecibels);
}

TEST(ListeningSummaryBuilder, GroupsAndTheirOrder)
{
    const QString full = QString::fromUtf8("ＡｉｒＰｏｄｓ　Ｐｒｏ");
    const ListeningReport r = ListeningReport::build(
        {S(sh(9), sh(9, 30), 70, QStringLiteral(" airpods pro ")), S(sh(10), sh(10, 30), 70, QStringLiteral("AirPods Pro")),
         S(sh(11), sh(11, 30), 70, full), S(sh(12), sh(12, 10), 70, QStringLiteral("  ")), S(sh(13), sh(13, 10)),
         S(sh(14), sh(14, 20), 70, QStringLiteral("Sony")), S(sh(15), sh(15, 20), 70, QStringLiteral("Bose"))},
        shanghai, Date{});
    ASSERT_EQ(r.devices.size(), 4u);
    EXPECT_EQ(r.devices[0].name, QStringLiteral("airpods pro"));  // first met, trimmed
    EXPECT_EQ(r.devices[0].summary.duration, 3 * 1800);
    // Equal durations by name; the group without a name first.
    EXPECT_FALSE(r.devices[1].name);
    EXPECT_EQ(r.devices[1].summary.duration, 1200);
    EXPECT_EQ(r.devices[2].name, QStringLiteral("Bose"));
    EXPECT_EQ(r.devices[3].name, QStringLiteral("Sony"));
    EXPECT_EQ(r.all.duration, 3 * 1800 + 1200 + 2 * 1200);
    EXPECT_TRUE(r.isValid());
}

// Names are grouped as the tab shows them: those that show alike are one row, and those that show
// nothing join the one row without a name.
TEST(ListeningSummaryBuilder, NamesGroupAsTheyShow)
{
    const QString accents9 = QString(9, QChar(0x0301)), umlauts9 = QString(9, QChar(0x0308));
    struct Group {
        std::optional<QString> name;
        int records;
    };
    struct Row {
        const char* name;
        std::vector<std::optional<QString>> names;  // one ten-minute record each, in this order
        std::vector<Group> groups;                  // in device order
    };
    const Row rows[] = {
        {"BlankNamesJoinTheUnnamedGroup",
         {std::nullopt, QStringLiteral("  "), QString(QChar(0x3164)), QString(QChar(0xFE0F)),
          QString(QChar(0x200B)) + QChar(0x200E), QStringLiteral("Sony")},
         {{std::nullopt, 5}, {QStringLiteral("Sony"), 1}}},
        {"AccentPilesThatShowAlike",
         {"Buds e" + accents9, "Buds o" + umlauts9},
         {{QStringLiteral("Buds ") + QChar(QChar::ReplacementCharacter), 2}}},
        {"FewAccentsStayApart",
         {QStringLiteral("Buds e") + QChar(0x0301), QStringLiteral("Buds o") + QChar(0x0308)},
         {{QStringLiteral("Buds e") + QChar(0x0301), 1}, {QStringLiteral("Buds o") + QChar(0x0308), 1}}},
        {"LineBreaksShowAsSpaces",
         {QStringLiteral("A") + QChar(0x2028) + "B", QStringLiteral("A B"), QStringLiteral("A\tB")},
         {{QStringLiteral("A B"), 3}}},
        {"MarksAndBreaksAtTheEnds",
         {QChar(0x200E) + QStringLiteral("AirPods") + QChar(0x200F), QStringLiteral("AirPods\n"),
          QChar(0x202E) + QStringLiteral(" airpods")},
         {{QStringLiteral("AirPods"), 3}}},
        {"AccentComposedOrNot",
         {QStringLiteral("Caf\u00E9 Buds"), QStringLiteral("Cafe\u0301 Buds")},
         {{QStringLiteral("Caf\u00E9 Buds"), 2}}},
        {"MarksInEitherOrder",  // the same accents over alpha: U+0345 comes last once they are ordered
         {QStringLiteral("\u03B1\u0345\u0301 Buds"), QStringLiteral("\u1FB4 Buds"), QStringLiteral("\u0391\u0301\u0345 BUDS")},
         {{QStringLiteral("\u03B1\u0345\u0301 Buds"), 3}}},
        {"HalfWidthKatakanaWithVoicedMarks",
         {QStringLiteral("\uFF8A\uFF9E\uFF6F\uFF7D\uFF9E"), QStringLiteral("\u30D0\u30C3\u30BA")},
         {{QStringLiteral("\uFF8A\uFF9E\uFF6F\uFF7D\uFF9E"), 2}}},
        {"NoBreakSpace",
         {QStringLiteral("Air\u00A0Buds"), QStringLiteral("Air Buds"), QStringLiteral("Air\u202FBuds")},
         {{QStringLiteral("Air\u00A0Buds"), 3}}},
        {"FullCaseFolding",
         {QStringLiteral("Stra\u00DFe Buds"), QStringLiteral("STRASSE BUDS"), QStringLiteral("STRA\u1E9EE buds")},
         {{QStringLiteral("Stra\u00DFe Buds"), 3}}},
        {"BrailleBlankShowsNothing", {QStringLiteral("\u2800"), std::nullopt}, {{std::nullopt, 2}}},
        {"GraphemeJoinerShowsNothing", {QStringLiteral("\u034F"), std::nullopt}, {{std::nullopt, 2}}},
        {"KhmerInherentVowelShowsNothing", {QStringLiteral("\u17B5"), std::nullopt}, {{std::nullopt, 2}}},
        {"MongolianSelectorShowsNothing", {QStringLiteral("\u180B"), std::nullopt}, {{std::nullopt, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ListeningSample> samples;
        for (size_t i = 0; i < row.names.size(); ++i)
            samples.push_back(S(sh(int(i)), sh(int(i), 10), 70, row.names[i]));
        const ListeningReport r = ListeningReport::build(samples, shanghai, Date{});
        ASSERT_EQ(r.devices.size(), row.groups.size());
        for (size_t g = 0; g < row.groups.size(); ++g) {
            EXPECT_EQ(r.devices[g].name, row.groups[g].name) << g;
            EXPECT_EQ(r.devices[g].summary.duration, row.groups[g].records * 600) << g;
        }
        EXPECT_TRUE(r.isValid());
    }
}

TEST(ListeningSummaryBuilder, NamesCompareByCodePoint)
{
    // U+1F3A7 (outside the BMP) sorts after U+FF21 by code point, though not by UTF-16 units.
    const QString headphone = QString::fromUtf8("\U0001F3A7"), fullA = QString::fromUtf8("\uFF21x");
    const ListeningReport r = ListeningReport::build(
        {S(sh(9), sh(10), 70, headphone), S(sh(11), sh(12), 70, fullA)}, shanghai, Date{});
    ASSERT_EQ(r.devices.size(), 1u + 1u);
    EXPECT_EQ(r.devices[0].name, QStringLiteral("Ａx"));
    EXPECT_EQ(r.devices[1].name, headphone);
}

TEST(ListeningSummaryBuilder, Failures)
{
    EXPECT_THROW(ListeningReport::build({}, shanghai, Date{}), ReportError);
    try {
        ListeningReport::build({S(sh(10), sh(10)), S(sh(11), sh(10))}, shanghai, Date{});
        FAIL();
    } catch (ReportError e) {
        EXPECT_EQ(e, ReportError::empty);
    }
    // The budget: one entry per (summary, day); one group takes two per day.
    std::vector<ListeningSample> days;
    for (int i = 0; i < 5; ++i)
        days.push_back(S(sh(10) + i * 86400.0, sh(11) + i * 86400.0));
    EXPECT_NO_THROW(ListeningReport::build(days, shanghai, Date{}, {}, 10));
    try {
        ListeningReport::build(days, shanghai, Date{}, {}, 9);
        FAIL();
    } catch (ReportError e) {
        EXPECT_EQ(e, ReportError::tooLarge);
    }
    // The real budget: a record every day for 50,001 days (the builder walks day by day).
    std::vector<ListeningSample> many;
    for (int i = 0; i < 50001; ++i)
        many.push_back(S(Date{i * 86400.0 - 3e9}, Date{i * 86400.0 - 3e9 + 60}));
    EXPECT_THROW(ListeningReport::build(many, QTimeZone::utc(), Date{}), ReportError);
    many.pop_back();
    EXPECT_NO_THROW(ListeningReport::build(many, QTimeZone::utc(), Date{}));
}

TEST(ListeningSummaryBuilder, CancelledInTheMiddleOfSorting)
{
    std::vector<ListeningSample> samples;
    for (int i = 0; i < 100000; ++i)
        samples.push_back(S(Date{double((i * 7919) % 100000)}, Date{double((i * 7919) % 100000) + 30}));
    // Nothing checks before the sort: a stop already requested is seen by its comparisons.
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(ListeningReport::build(samples, QTimeZone::utc(), Date{}, source.get_token()), Cancelled);
}

}  // namespace

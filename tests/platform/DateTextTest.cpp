#include "platform/DateText.h"
#include "IcuOracle.h"

#include <QDateTime>
#include <gtest/gtest.h>

using platform::DateStyle;

namespace {

const QDateTime moment(QDate(2023, 11, 15), QTime(12, 13, 27), Qt::UTC);  // 13:13:27 in Berlin
const QTimeZone berlin("Europe/Berlin");

// Each style's fields: year, abbreviated month and day; hour (the locale's own cycle and day-period
// marker) and minute; seconds where the style has them.
const struct {
    DateStyle style;
    const char16_t* skeleton;
} styles[] = {
    {DateStyle::dateTime, u"yMMMdjmm"}, {DateStyle::dateTimeSeconds, u"yMMMdjmmss"}, {DateStyle::monthDayTime, u"MMMdjmm"},
    {DateStyle::monthDay, u"MMMd"},     {DateStyle::time, u"jmm"},                   {DateStyle::date, u"yMMMd"},
};

TEST(DateText, OtherLocalesWriteTheirOwnAbbreviatedForms)
{
    const Date date = Date::fromDateTime(moment);
    for (const char* name : {"en_US", "en_GB", "de_DE", "ja_JP"}) {
        const QLocale locale{QString::fromLatin1(name)};
        for (const auto& s : styles)
            EXPECT_EQ(platform::dateText(date, s.style, locale, berlin), testenv::localeDateText(s.skeleton, locale, "Europe/Berlin", moment))
                << name << " style " << int(s.style);

        // Qt's copy of the locale data agrees on the words: the abbreviated month name, and a day-period
        // marker only where the locale's short time has one.
        const QString full = platform::dateText(date, DateStyle::dateTime, locale, berlin);
        const QString month = locale.monthName(11, QLocale::ShortFormat);
        EXPECT_TRUE(full.contains(month)) << name << ": " << full.toStdString() << " lacks " << month.toStdString();
        EXPECT_TRUE(full.contains(QStringLiteral("2023")) && full.contains(QStringLiteral("15"))) << name;
        const bool twelveHour = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
        EXPECT_EQ(full.contains(locale.pmText()), twelveHour) << name << ": " << full.toStdString();
        EXPECT_EQ(full.contains(QStringLiteral("13:13")), !twelveHour) << name;
        EXPECT_FALSE(platform::dateText(date, DateStyle::date, locale, berlin).contains(QStringLiteral("13"))) << name;
    }
}

// The forms the locales' data gave when the fixed English fallback was reported.
TEST(DateText, KnownFormsOfTheReportedLocales)
{
    const Date date = Date::fromDateTime(moment);
    const struct {
        const char* locale;
        DateStyle style;
        const char* text;
    } cases[] = {
        {"en_GB", DateStyle::dateTime, "15 Nov 2023, 13:13"},
        {"de_DE", DateStyle::date, "15. Nov. 2023"},
        {"de_DE", DateStyle::dateTime, "15. Nov. 2023, 13:13"},
        {"ja_JP", DateStyle::dateTime, "2023年11月15日 13:13"},
        {"fr_FR", DateStyle::date, "15 nov. 2023"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::dateText(date, c.style, QLocale(QString::fromLatin1(c.locale)), berlin), QString::fromUtf8(c.text))
            << c.locale;
}

}  // namespace

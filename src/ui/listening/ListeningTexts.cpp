/*
 * Turns the listening report's figures into display text. Durations pick seconds or
 * hours-and-minutes by size, and numbers keep at most one fraction digit with the locale's decimal
 * separator. Dates go through the platform formatter in a given zone, and an unknown zone name
 * falls back to the system zone.
 */
#include "ui/listening/ListeningTexts.h"

#include "platform/DateText.h"
#include "platform/DurationText.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"


namespace ui::listening {

QString durationText(double seconds, const QLocale& locale)
{
    using platform::DurationUnits;
    // Only values strictly between 0 and 60 use seconds; 0, negative values and 60 upward all take
    // the hours-and-minutes style.
    return platform::durationText(seconds, seconds > 0 && seconds < 60 ? DurationUnits::seconds : DurationUnits::hoursMinutes,
                                  locale);
}

QString shortNumberText(double value, const QLocale& locale)
{
    QString text = platform::formatFixed(value, 1);
    // For example, 72.04 becomes "72.0" and then "72", and -0.04 becomes "-0.0", is chopped to
    // "-0" and turned into "0" on the next line.
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    // The separator is swapped last, so the ".0" and "-0" checks above always compare against a
    // dot, whatever the locale.
    return text.replace(QLatin1Char('.'), platform::displayLocale(locale).decimalPoint());
}

QString averageLevelText(double decibels, const QLocale& locale)
{
    return shortNumberText(decibels, locale) + QStringLiteral(" dB(A)");
}

QString monthDayText(Date date, const QTimeZone& zone, const QLocale& locale)
{
    return platform::dateText(date, platform::DateStyle::monthDay, locale, zone);
}

QString dateText(Date date, const QTimeZone& zone, const QLocale& locale)
{
    return platform::dateText(date, platform::DateStyle::date, locale, zone);
}

QTimeZone reportZone(const QString& timeZoneIdentifier)
{
    const QTimeZone named(timeZoneIdentifier.toUtf8());
    if (named.isValid()) return named;
    return QTimeZone::systemTimeZone();
}

}  // namespace ui::listening

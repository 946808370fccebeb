#include "ui/listening/ListeningTexts.h"

#include "platform/DateText.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"

#include <cmath>

namespace ui::listening {

namespace {

bool chinese(const QLocale& locale) { return locale.language() == QLocale::Chinese; }

}  // namespace

QString durationText(double seconds, const QLocale& locale)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return QStringLiteral("—");
    const QLocale shown = platform::displayLocale(locale);
    const bool zh = chinese(shown);
    const QString sign = seconds < 0 ? QString(shown.negativeSign()) : QString();
    const auto unit = [&](qlonglong value, const char* zhUnit, const char* enUnit) {
        return shown.toString(value) + (zh ? L(zhUnit) : QString::fromLatin1(enUnit));
    };
    if (seconds > 0 && seconds < 60) return unit(qlonglong(std::floor(seconds)), "秒", "s");

    const double whole = std::floor(std::fabs(seconds) / 60);  // minutes, the fraction dropped
    const auto hours = qlonglong(std::floor(whole / 60));
    const auto minutes = qlonglong(whole - double(hours) * 60);
    QStringList parts;
    if (hours > 0) parts << unit(hours, "小时", "h");
    if (minutes > 0 || hours == 0) parts << unit(minutes, "分钟", "m");
    if (hours == 0 && minutes == 0) return unit(0, "分钟", "m");
    return sign + parts.join(zh ? QString() : QStringLiteral(" "));
}

QString shortNumberText(double value, const QLocale& locale)
{
    QString text = platform::formatFixed(value, 1);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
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

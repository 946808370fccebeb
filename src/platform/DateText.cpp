#include "platform/DateText.h"

#include <QDateTime>
#include <cmath>
#include <map>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/unistr.h>

namespace platform {

namespace {

bool isChinese(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese;
}

QString chinesePattern(DateStyle style)
{
    switch (style) {
    case DateStyle::dateTime: return QStringLiteral("yyyy年M月d日 HH:mm");
    case DateStyle::dateTimeSeconds: return QStringLiteral("yyyy年M月d日 HH:mm:ss");
    case DateStyle::monthDayTime: return QStringLiteral("M月d日 HH:mm");
    case DateStyle::monthDay: return QStringLiteral("M月d日");
    case DateStyle::time: return QStringLiteral("HH:mm");
    case DateStyle::date: return QStringLiteral("yyyy年M月d日");
    }
    return {};
}

// The fields a style shows, as an ICU skeleton: abbreviated month names, the locale's own hour cycle.
const char16_t* skeleton(DateStyle style)
{
    switch (style) {
    case DateStyle::dateTime: return u"yMMMdjmm";
    case DateStyle::dateTimeSeconds: return u"yMMMdjmmss";
    case DateStyle::monthDayTime: return u"MMMdjmm";
    case DateStyle::monthDay: return u"MMMd";
    case DateStyle::time: return u"jmm";
    case DateStyle::date: return u"yMMMd";
    }
    return u"";
}

// Making a formatter reads the locale's data and resolves the skeleton: each thread keeps the ones it
// made (a handful of locales times six styles; the cache is emptied should it ever grow past that).
icu::DateFormat* formatter(const QLocale& locale, DateStyle style)
{
    thread_local std::map<std::pair<QString, DateStyle>, std::unique_ptr<icu::DateFormat>> made;
    const auto key = std::make_pair(locale.bcp47Name(), style);
    if (const auto found = made.find(key); found != made.end()) return found->second.get();
    if (made.size() >= 64) made.clear();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(key.first.toStdString(), status);
    if (U_FAILURE(status)) return nullptr;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString(skeleton(style)), icuLocale, status));
    if (U_FAILURE(status) || !format) return nullptr;
    return made.emplace(key, std::move(format)).first->second.get();
}

}  // namespace

QLocale displayLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C) return QLocale(QLocale::Chinese, QLocale::China);
    return locale;
}

QString dateText(Date date, DateStyle style, const QLocale& locale, const std::optional<QTimeZone>& zone)
{
    if (!std::isfinite(date.seconds) || std::fabs(date.seconds) > 1e13) return QStringLiteral("—");
    const QLocale shown = displayLocale(locale);
    const QDateTime utc = date.toDateTime();
    const QDateTime local = zone ? utc.toTimeZone(*zone) : utc.toLocalTime();
    if (isChinese(shown)) return shown.toString(local, chinesePattern(style));

    icu::DateFormat* format = formatter(shown, style);
    if (!format) return shown.toString(local, QLocale::ShortFormat);
    // The styles show no zone, so the offset Qt found for this instant is all ICU needs to know.
    format->adoptTimeZone(new icu::SimpleTimeZone(local.offsetFromUtc() * 1000, icu::UnicodeString(u"local")));
    icu::UnicodeString text;
    format->format(date.toUnix() * 1000.0, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace platform

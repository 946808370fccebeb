#include "platform/DateText.h"

#include <QDateTime>
#include <cmath>

namespace platform {

namespace {

bool isChinese(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese;
}

QString pattern(DateStyle style, bool chinese)
{
    switch (style) {
    case DateStyle::dateTime:
        return chinese ? QStringLiteral("yyyy年M月d日 HH:mm") : QStringLiteral("MMM d, yyyy, h:mm AP");
    case DateStyle::dateTimeSeconds:
        return chinese ? QStringLiteral("yyyy年M月d日 HH:mm:ss") : QStringLiteral("MMM d, yyyy, h:mm:ss AP");
    case DateStyle::monthDayTime:
        return chinese ? QStringLiteral("M月d日 HH:mm") : QStringLiteral("MMM d, h:mm AP");
    case DateStyle::monthDay:
        return chinese ? QStringLiteral("M月d日") : QStringLiteral("MMM d");
    case DateStyle::time:
        return chinese ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP");
    case DateStyle::date:
        return chinese ? QStringLiteral("yyyy年M月d日") : QStringLiteral("MMM d, yyyy");
    }
    return {};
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
    return shown.toString(local, pattern(style, isChinese(shown)));
}

}  // namespace platform

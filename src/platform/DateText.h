#pragma once

#include "platform/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace platform {

// The date and time texts the views show, in the user's locale and local time zone. Chinese
// locales get fixed patterns (the long system formats there add the weekday); every other locale
// writes the style's fields in its own order and words, from its ICU data.
enum class DateStyle {
    dateTime,         // abbreviated date, short time: "2026年12月16日 10:03"
    dateTimeSeconds,  // abbreviated date, time with seconds: "2026年12月16日 10:03:27"
    monthDayTime,     // abbreviated month, day, hour and minute: "12月16日 10:03"
    monthDay,         // "12月16日"
    time,             // "10:03"
    date,             // year, abbreviated month and day: "2026年12月16日"
};

// The locale the texts are written in: the given one, except that the POSIX "C" locale (no
// language chosen) reads as Simplified Chinese, the language of every other text of the program.
QLocale displayLocale(const QLocale& locale = QLocale());

// `zone` absent means the process's local time (TZ).
QString dateText(Date date, DateStyle style, const QLocale& locale = QLocale(),
                 const std::optional<QTimeZone>& zone = std::nullopt);

}  // namespace platform

#pragma once

#include <QLocale>
#include <QString>

namespace platform {

// The units a duration may be written in, the largest first.
enum class DurationUnits {
    hoursMinutesSeconds,
    hoursMinutes,  // the seconds dropped
    seconds,
};

// Whole seconds, the fraction dropped, in the allowed units: at most two of them, starting at the
// largest that is not zero, zero units left out; a zero duration shows the smallest unit ("0秒").
// Chinese locales and the POSIX locale write "1小时2分钟"; every other locale writes its own
// abbreviated unit names from its ICU data ("1 Std., 2 Min."). A negative duration gets the sign;
// "—" when there is nothing to write (not finite, or beyond any clock).
QString durationText(double seconds, DurationUnits units, const QLocale& locale = QLocale());

}  // namespace platform

#pragma once

#include "platform/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

// The number, duration and date texts of the listening tab and its chart.
namespace ui::listening {

// The one duration format of the listening views: seconds alone for 0 < s < 60, otherwise hours and
// minutes; short unit names, at most two units, units of value zero left out (a zero duration shows
// "0分钟"), the fraction of the smallest unit dropped.
QString durationText(double seconds, const QLocale& locale = QLocale());

// A number with no more than one fraction digit and none when it is whole ("72.5", "72"), with the
// locale's decimal separator.
QString shortNumberText(double value, const QLocale& locale = QLocale());

// "72.5 dB(A)".
QString averageLevelText(double decibels, const QLocale& locale = QLocale());

// The abbreviated month and the day ("12月16日") in the report's zone.
QString monthDayText(Date date, const QTimeZone& zone, const QLocale& locale = QLocale());
// The abbreviated date without a time ("2026年12月16日") in the report's zone.
QString dateText(Date date, const QTimeZone& zone, const QLocale& locale = QLocale());

// The zone the report's days were cut in; the current zone when this machine does not know its name.
QTimeZone reportZone(const QString& timeZoneIdentifier);

}  // namespace ui::listening

/*
 * Computes tick times for a chart's time axis in wall-clock terms. `localTimeTickStep` picks the
 * smallest step in a fixed table that keeps the span within `count` ticks. `localTimeTicks` walks
 * each local day the range touches, builds wall times aligned on that day's midnight, and converts
 * them back to Unix seconds. The results are sorted and duplicate instants removed before they are
 * returned.
 */
#include "ui/kit/TimeTicks.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace ui::chart {

namespace {

constexpr double steps[] = {60,    120,   300,   600,   900,   1800,  3600,
                            7200,  10800, 21600, 43200, 86400, 172800, 259200};

QDateTime at(QDate date, QTime time, const std::optional<QTimeZone>& zone)
{
    // With no zone, the process's local time is used.
    return zone ? QDateTime(date, time, *zone) : QDateTime(date, time, Qt::LocalTime);
}

QDateTime fromUnix(double seconds, const std::optional<QTimeZone>& zone)
{
    // Flooring rounds toward the earlier millisecond, including for negative seconds.
    const auto ms = qint64(std::floor(seconds * 1000.0));
    return zone ? QDateTime::fromMSecsSinceEpoch(ms, *zone) : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

}  // namespace

double localTimeTickStep(double span, int count)
{
    for (double step : steps)
        if (span / step <= std::max(1, count)) return step;
    return steps[std::size(steps) - 1];
}

std::vector<double> localTimeTicks(double low, double high, int count, const std::optional<QTimeZone>& zone)
{
    std::vector<double> out;
    // Returns empty for non-finite bounds, an empty or inverted range, or a span over 1e9 seconds,
    // which caps the number of days walked.
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || high - low > 1e9) return out;
    const double step = localTimeTickStep(high - low, count);
    // Walk the local days the span touches (one before, for times a clock change moved back).
    const QDate first = fromUnix(low, zone).date().addDays(-1);
    const QDate last = fromUnix(high, zone).date();
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (step >= 86400) {
            // Multi-day steps keep days whose Julian day number divides by the step in days. A
            // 2-day step therefore picks the same dates whatever the range's start.
            if (day.toJulianDay() % qint64(step / 86400) != 0) continue;
            const double t = double(at(day, QTime(0, 0), zone).toMSecsSinceEpoch()) / 1000.0;
            if (t >= low && t <= high) out.push_back(t);
            continue;
        }
        // Every sub-day step divides 86400 evenly: 900 gives 96 ticks per day.
        const int perDay = int(86400 / step);
        for (int k = 0; k < perDay; ++k) {
            const QDateTime local = at(day, QTime::fromMSecsSinceStartOfDay(int(k * step * 1000)), zone);
            // A wall time that a clock change skipped does not exist: no label there.
            if (!local.isValid() || local.time() != QTime::fromMSecsSinceStartOfDay(int(k * step * 1000))) continue;
            const double t = double(local.toMSecsSinceEpoch()) / 1000.0;
            if (t >= low && t <= high) out.push_back(t);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace ui::chart

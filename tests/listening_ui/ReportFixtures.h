#pragma once

#include "listening/ListeningReport.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <optional>
#include <utility>
#include <vector>

namespace fixtures {

inline QString u(const char* s) { return QString::fromUtf8(s); }

inline Date dayStart(const QDate& day, const QTimeZone& zone = QTimeZone::utc())
{
    return Date::fromUnix(double(day.startOfDay(zone).toSecsSinceEpoch()));
}

// A summary of the given days (date, seconds), each with the given level.
inline listening::ListeningSummary summary(const std::vector<std::pair<QDate, double>>& days,
                                           std::optional<double> level = 70.0, const QTimeZone& zone = QTimeZone::utc())
{
    listening::ListeningSummary s;
    for (const auto& [day, seconds] : days) {
        s.days.push_back({dayStart(day, zone), seconds, level});
        s.duration += seconds;
    }
    if (!s.days.empty()) s.firstRecord = s.days.front().date;
    s.averageDecibels = level;
    return s;
}

// Two headphones over three days; the first of them has no name.
inline listening::ListeningReport report(double importedAt = 800000000)
{
    listening::ListeningReport r;
    r.importedAt = Date{importedAt};
    r.timeZoneIdentifier = QStringLiteral("UTC");
    const QDate d(2026, 3, 10);
    r.all = summary({{d, 3000}, {d.addDays(1), 1800}, {d.addDays(2), 600}}, 72.5);
    r.devices.push_back({std::nullopt, summary({{d, 2400}, {d.addDays(2), 600}}, std::nullopt)});
    r.devices.push_back({u("AirPods Pro"), summary({{d, 600}, {d.addDays(1), 1800}}, 72.0)});
    return r;
}

}  // namespace fixtures

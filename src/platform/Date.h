#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <compare>
#include <optional>

// A point in time as seconds since 2001-01-01 00:00:00 UTC, which is also its JSON form.
struct Date {
    double seconds = 0;

    static constexpr double unixOffset = 978307200.0;

    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    double toUnix() const { return seconds + unixOffset; }
    static Date fromDateTime(const QDateTime& dt);
    QDateTime toDateTime() const;

    Date operator+(double s) const { return Date{seconds + s}; }
    Date operator-(double s) const { return Date{seconds - s}; }
    double operator-(Date other) const { return seconds - other.seconds; }
    Date& operator+=(double s) { seconds += s; return *this; }

    auto operator<=>(const Date&) const = default;
};

namespace platform {

// Dates are written as plain numbers; a non-finite value is refused rather than written as null.
QJsonValue dateToJson(Date d);
std::optional<Date> dateFromJson(const QJsonValue& v);

}  // namespace platform

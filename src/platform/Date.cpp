#include "platform/Date.h"

#include <QTimeZone>
#include <cmath>

Date Date::fromDateTime(const QDateTime& dt)
{
    return fromUnix(double(dt.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(toUnix() * 1000.0)), Qt::UTC);
}

namespace platform {

QJsonValue dateToJson(Date d)
{
    if (!std::isfinite(d.seconds)) return QJsonValue(QJsonValue::Undefined);
    return QJsonValue(d.seconds);
}

std::optional<Date> dateFromJson(const QJsonValue& v)
{
    if (!v.isDouble()) return std::nullopt;
    double s = v.toDouble();
    if (!std::isfinite(s)) return std::nullopt;
    return Date{s};
}

}  // namespace platform

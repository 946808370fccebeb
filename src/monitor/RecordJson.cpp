#include "monitor/RecordJson.h"

#include "platform/Graphemes.h"

#include <QJsonValue>
#include <cmath>

namespace recordjson {

namespace {

// Integers travel as JSON numbers; only whole values inside the exactly representable range count.
std::optional<int64_t> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble()) return std::nullopt;
    double d = v.toDouble();
    constexpr double limit = 9007199254740992.0;  // 2^53
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > limit) return std::nullopt;
    return int64_t(d);
}

bool missing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

}  // namespace

bool putDouble(QJsonObject& o, const QString& key, double value)
{
    if (!std::isfinite(value)) return false;
    o.insert(key, value);
    return true;
}

bool putDouble(QJsonObject& o, const QString& key, const std::optional<double>& value)
{
    return !value || putDouble(o, key, *value);
}

void putInt(QJsonObject& o, const QString& key, int64_t value) { o.insert(key, qint64(value)); }

void putInt(QJsonObject& o, const QString& key, const std::optional<int64_t>& value)
{
    if (value) putInt(o, key, *value);
}

void putString(QJsonObject& o, const QString& key, const std::optional<QString>& value)
{
    if (value) o.insert(key, *value);
}

std::optional<double> requiredDouble(const QJsonObject& o, const QString& key)
{
    QJsonValue v = o.value(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
    return v.toDouble();
}

std::optional<int64_t> requiredInt(const QJsonObject& o, const QString& key) { return wholeNumber(o.value(key)); }

bool optionalDouble(const QJsonObject& o, const QString& key, std::optional<double>& out)
{
    out.reset();
    QJsonValue v = o.value(key);
    if (missing(v)) return true;
    out = requiredDouble(o, key);
    return out.has_value();
}

bool optionalInt(const QJsonObject& o, const QString& key, std::optional<int64_t>& out)
{
    out.reset();
    QJsonValue v = o.value(key);
    if (missing(v)) return true;
    out = wholeNumber(v);
    return out.has_value();
}

bool optionalString(const QJsonObject& o, const QString& key, std::optional<QString>& out)
{
    out.reset();
    QJsonValue v = o.value(key);
    if (missing(v)) return true;
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

std::optional<QString> nameLine(const std::optional<QString>& text)
{
    return platform::shownLine(text, longestName);
}

bool optionalName(const QJsonObject& o, const QString& key, std::optional<QString>& out)
{
    if (!optionalString(o, key, out)) return false;
    out = nameLine(out);
    return true;
}

}  // namespace recordjson

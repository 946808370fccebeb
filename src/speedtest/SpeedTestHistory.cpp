#include "speedtest/SpeedTestHistory.h"

#include "platform/Graphemes.h"
#include "platform/NetworkPath.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace speedtest {

namespace {

// Stored values come from a file any program of the user can write: read at most this much.
constexpr qsizetype storedLimit = 4 << 20;

// The network's label as a record keeps it: one clean line, long enough for any label or a Wi-Fi
// network's name (32 bytes).
QString networkLine(const QString& text) { return platform::boundedLine(text, 64); }

void appendKey(QByteArray& out, const char* key)
{
    out += '"';
    out += key;
    out += "\":";
}

// Shortest text that reads back as the same double (what the JSON readers expect).
QByteArray number(double v)
{
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

QByteArray string(const QString& s)
{
    return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

std::optional<std::int64_t> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble()) return std::nullopt;
    const QVariant var = v.toVariant();
    if (var.typeId() == QMetaType::LongLong) return var.toLongLong();
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.007199254740992e15) return std::nullopt;
    return std::int64_t(d);
}

std::optional<double> finiteNumber(const QJsonValue& v)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
    return v.toDouble();
}

// An optional key: missing and null give empty; anything else must read.
template <class T, class Read>
bool optionalField(const QJsonObject& o, const char* key, std::optional<T>& out, Read read)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return true;
    out = read(v);
    return out.has_value();
}

std::optional<SpeedTestRecord> decodeRecord(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    SpeedTestRecord r;
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isString()) return std::nullopt;
    auto uuid = platform::uuidFromText(id.toString());
    if (!uuid) return std::nullopt;
    r.id = *uuid;
    auto date = finiteNumber(o.value(QLatin1String("date")));
    auto download = finiteNumber(o.value(QLatin1String("download")));
    const QJsonValue network = o.value(QLatin1String("network"));
    auto bytesUsed = wholeNumber(o.value(QLatin1String("bytesUsed")));
    if (!date || !download || !network.isString() || !bytesUsed) return std::nullopt;
    r.date = Date{*date};
    r.download = *download;
    r.network = networkLine(network.toString());
    r.bytesUsed = *bytesUsed;
    const bool ok =
        optionalField(o, "upload", r.upload, finiteNumber) &&
        optionalField(o, "latency", r.latency, finiteNumber) &&
        optionalField(o, "route", r.route,
                      [](const QJsonValue& v) {
                          return v.isString() ? routeFromRawValue(v.toString()) : std::nullopt;
                      }) &&
        optionalField(o, "metered", r.metered,
                      [](const QJsonValue& v) { return v.isBool() ? std::optional(v.toBool()) : std::nullopt; }) &&
        optionalField(o, "probeCount", r.probeCount, wholeNumber) &&
        optionalField(o, "probeFailures", r.probeFailures, wholeNumber);
    if (!ok) return std::nullopt;
    return r;
}

}  // namespace

QByteArray encodeRecords(const std::vector<SpeedTestRecord>& records)
{
    QByteArray out = "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SpeedTestRecord& r = records[i];
        if (i) out += ',';
        out += '{';
        appendKey(out, "id");
        out += string(platform::uuidText(r.id));
        out += ',';
        appendKey(out, "date");
        out += number(r.date.seconds);
        out += ',';
        appendKey(out, "download");
        out += number(r.download);
        if (r.upload) {
            out += ',';
            appendKey(out, "upload");
            out += number(*r.upload);
        }
        if (r.latency) {
            out += ',';
            appendKey(out, "latency");
            out += number(*r.latency);
        }
        out += ',';
        appendKey(out, "network");
        out += string(r.network);
        out += ',';
        appendKey(out, "bytesUsed");
        out += QByteArray::number(qlonglong(r.bytesUsed));
        if (r.route) {
            out += ',';
            appendKey(out, "route");
            out += string(rawValue(*r.route));
        }
        if (r.metered) {
            out += ',';
            appendKey(out, "metered");
            out += *r.metered ? "true" : "false";
        }
        if (r.probeCount) {
            out += ',';
            appendKey(out, "probeCount");
            out += QByteArray::number(qlonglong(*r.probeCount));
        }
        if (r.probeFailures) {
            out += ',';
            appendKey(out, "probeFailures");
            out += QByteArray::number(qlonglong(*r.probeFailures));
        }
        out += '}';
    }
    out += ']';
    return out;
}

std::optional<std::vector<SpeedTestRecord>> decodeRecords(const QByteArray& json)
{
    if (json.size() > storedLimit) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    std::vector<SpeedTestRecord> records;
    for (const QJsonValue& v : doc.array()) {
        auto r = decodeRecord(v);
        if (!r) return std::nullopt;
        records.push_back(std::move(*r));
    }
    return records;
}

SpeedTestHistory::SpeedTestHistory(platform::Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
    load();
}

SpeedTestHistory& SpeedTestHistory::shared()
{
    static SpeedTestHistory* history = new SpeedTestHistory(platform::Settings::shared());
    return *history;
}

void SpeedTestHistory::load()
{
    records_.clear();
    if (!settings_.contains(key)) return;
    const QVariant stored = settings_.value(key);
    if (stored.typeId() != QMetaType::QByteArray) {
        // Not a data value: nothing to read, but it is the user's and stays recoverable.
        unreadable_ = stored.toString().toUtf8();
        return;
    }
    if (auto records = decodeRecords(stored.toByteArray()))
        records_ = std::move(*records);
    else
        unreadable_ = stored.toByteArray();
}

void SpeedTestHistory::save()
{
    for (const auto& r : records_) {
        const bool finite = std::isfinite(r.date.seconds) && std::isfinite(r.download) &&
                            (!r.upload || std::isfinite(*r.upload)) && (!r.latency || std::isfinite(*r.latency));
        if (!finite) return;  // would not read back; the list in memory keeps the change
    }
    if (unreadable_) {
        settings_.setValue(unreadableKey, *unreadable_);
        unreadable_.reset();
    }
    settings_.setValue(key, encodeRecords(records_));
}

void SpeedTestHistory::add(const SpeedTestRecord& record)
{
    records_.insert(records_.begin(), record);
    records_.front().network = networkLine(record.network);
    if (records_.size() > limit) records_.resize(limit);
    save();
    emit recordsChanged();
}

void SpeedTestHistory::remove(const QUuid& id)
{
    std::erase_if(records_, [&](const SpeedTestRecord& r) { return r.id == id; });
    save();
    emit recordsChanged();
}

void SpeedTestHistory::clear(NetworkTestRoute route)
{
    std::erase_if(records_, [&](const SpeedTestRecord& r) {
        return r.route.value_or(NetworkTestRoute::international) == route;
    });
    save();
    emit recordsChanged();
}

QString networkLabel(const platform::NetworkPath& path)
{
    if (path.usesWifi) return QStringLiteral("Wi\u2011Fi");
    if (path.usesCellular) return L("蜂窝网络");
    if (path.usesWired) return L("有线网络");
    return L("其他网络");
}

QString currentNetwork()
{
    return networkLabel(platform::readNetworkPath(platform::SysFs::system()));
}

}  // namespace speedtest

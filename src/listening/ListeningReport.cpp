/*
 * Checks, writes and reads back the stored form of a ListeningReport. Writer builds compact JSON
 * by hand, so keys follow field order and numbers use the shortest round-trip text; any value JSON
 * cannot hold is recorded in its ok flag. decode parses with QJsonDocument and a Reader that
 * records a wrong type in its own ok flag instead of failing at once, substituting zero or an
 * empty value. One check after the walk then rejects the whole document. decode only checks shape
 * and types; the value rules live in isValid.
 */
#include "listening/ListeningReport.h"

#include "platform/Graphemes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace listening {

bool ListeningSummary::isValid() const
{
    if (!std::isfinite(duration) || !(duration > 0))
        return false;
    // There must be at least one day, and firstRecord must equal the first day's date exactly.
    if (days.empty() || firstRecord.seconds != days.front().date.seconds)
        return false;
    for (size_t i = 0; i < days.size(); ++i) {
        if (!std::isfinite(days[i].duration) || !(days[i].duration > 0))
            return false;
        // Dates must strictly increase, so two entries for the same day fail.
        if (i > 0 && !(days[i].date.seconds > days[i - 1].date.seconds))
            return false;
    }
    return true;
}

bool ListeningReport::isValid() const
{
    if (!all.isValid() || devices.empty())
        return false;
    for (const ListeningDevice& d : devices) {
        if (!d.summary.isValid())
            return false;
    }
    // The identifier must name a zone that QTimeZone on this system can load.
    return !timeZoneIdentifier.isEmpty() && QTimeZone(timeZoneIdentifier.toUtf8()).isValid();
}

namespace {

class Writer {
public:
    bool ok = true;
    QByteArray out;

    void number(double v)
    {
        // A non-finite value writes nothing and marks the output unusable, so encode returns
        // nothing instead.
        if (!std::isfinite(v)) {
            ok = false;
            return;
        }
        char buf[32];
        // to_chars with no format gives the shortest text that reads back as the same double, and
        // 32 bytes hold any such text; 1709251200.0 becomes "1709251200".
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr - buf);
    }
    void string(const QString& s)
    {
        out.append('"');
        // Escaping works on UTF-8 bytes. Bytes of 0x80 and up are copied unchanged, so multi-byte
        // characters pass through whole; only the quote, the backslash and control bytes are
        // escaped.
        for (char c : s.toUtf8()) {
            const unsigned char u = static_cast<unsigned char>(c);
            switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            default:
                if (u < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", u);
                    out.append(esc);
                } else {
                    out.append(c);
                }
            }
        }
        out.append('"');
    }
    void key(const char* k, bool first = false)
    {
        // Every key except an object's first gets a leading comma.
        if (!first)
            out.append(',');
        out.append('"').append(k).append("\":");
    }
    void day(const ListeningDay& d)
    {
        out.append('{');
        key("date", true);
        number(d.date.seconds);
        key("duration");
        number(d.duration);
        if (d.averageDecibels) {
            key("averageDecibels");
            number(*d.averageDecibels);
        }
        out.append('}');
    }
    void summary(const ListeningSummary& s)
    {
        out.append('{');
        key("duration", true);
        number(s.duration);
        key("firstRecord");
        number(s.firstRecord.seconds);
        if (s.averageDecibels) {
            key("averageDecibels");
            number(*s.averageDecibels);
        }
        key("days");
        out.append('[');
        for (size_t i = 0; i < s.days.size(); ++i) {
            if (i)
                out.append(',');
            day(s.days[i]);
        }
        out.append("]}");
    }
    void device(const ListeningDevice& d)
    {
        out.append('{');
        bool first = true;
        if (d.name) {
            key("name", true);
            string(*d.name);
            first = false;
        }
        // Without a name, summary is the object's first key and takes no comma.
        key("summary", first);
        summary(d.summary);
        out.append('}');
    }
};

struct Reader {
    bool ok = true;

    // A missing value, or one that is not a number, yields 0 and clears ok, so the caller can keep
    // walking and decide once at the end.
    double number(const QJsonObject& o, const char* k)
    {
        const QJsonValue v = o.value(QLatin1String(k));
        if (!v.isDouble()) {
            ok = false;
            return 0;
        }
        return v.toDouble();
    }
    std::optional<double> optionalNumber(const QJsonObject& o, const char* k)
    {
        const QJsonValue v = o.value(QLatin1String(k));
        // Missing and null both mean absent; any other value that is not a number clears ok.
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isDouble()) {
            ok = false;
            return std::nullopt;
        }
        return v.toDouble();
    }
    QJsonObject object(const QJsonValue& v)
    {
        // The wrong type gives an empty object or array, so lookups and loops on it simply find
        // nothing.
        if (!v.isObject())
            ok = false;
        return v.toObject();
    }
    QJsonArray array(const QJsonValue& v)
    {
        if (!v.isArray())
            ok = false;
        return v.toArray();
    }
    ListeningSummary summary(const QJsonValue& value)
    {
        const QJsonObject o = object(value);
        ListeningSummary s;
        s.duration = number(o, "duration");
        s.firstRecord = Date{number(o, "firstRecord")};
        s.averageDecibels = optionalNumber(o, "averageDecibels");
        for (const QJsonValue& dv : array(o.value(QLatin1String("days")))) {
            const QJsonObject d = object(dv);
            s.days.push_back({Date{number(d, "date")}, number(d, "duration"), optionalNumber(d, "averageDecibels")});
            // Stops at the first bad day; the caller sees ok cleared and throws the summary away.
            if (!ok)
                break;
        }
        return s;
    }
};

}  // namespace

std::optional<QString> headphoneNameLine(const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    // Trimmed on both sides of the cleaning: a line break or a removed mark at an end leaves a space.
    const std::optional<QString> line = platform::shownLine(name->trimmed(), 128);
    // Absent when shownLine keeps nothing of the name.
    return line ? std::optional<QString>(line->trimmed()) : std::nullopt;
}

std::optional<QByteArray> ListeningReport::encode() const
{
    Writer w;
    w.out.append('{');
    w.key("importedAt", true);
    w.number(importedAt.seconds);
    w.key("timeZoneIdentifier");
    w.string(timeZoneIdentifier);
    w.key("all");
    w.summary(all);
    w.key("devices");
    w.out.append('[');
    for (size_t i = 0; i < devices.size(); ++i) {
        if (i)
            w.out.append(',');
        w.device(devices[i]);
    }
    w.out.append("]}");
    if (!w.ok)
        return std::nullopt;
    return w.out;
}

std::optional<ListeningReport> ListeningReport::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Reader r;
    ListeningReport report;
    // A bad importedAt is not rejected on the spot; the ok check after the devices catches it.
    report.importedAt = Date{r.number(o, "importedAt")};
    const QJsonValue tz = o.value(QLatin1String("timeZoneIdentifier"));
    // The time zone is checked outright, since Reader has no helper for strings.
    if (!tz.isString())
        return std::nullopt;
    report.timeZoneIdentifier = tz.toString();
    report.all = r.summary(o.value(QLatin1String("all")));
    for (const QJsonValue& dv : r.array(o.value(QLatin1String("devices")))) {
        const QJsonObject d = r.object(dv);
        ListeningDevice device;
        const QJsonValue name = d.value(QLatin1String("name"));
        // A string name is cleaned as headphoneNameLine does, so it may come back absent. A name
        // of any type other than string or null rejects the report.
        if (name.isString())
            device.name = headphoneNameLine(name.toString());
        else if (!name.isUndefined() && !name.isNull())
            return std::nullopt;
        if (!d.contains(QLatin1String("summary")))
            return std::nullopt;
        device.summary = r.summary(d.value(QLatin1String("summary")));
        // Checked per device, so a bad device stops the walk before it is added.
        if (!r.ok)
            return std::nullopt;
        report.devices.push_back(std::move(device));
    }
    // Catches errors outside the devices loop: in importedAt, in all, or a devices value that is
    // not an array.
    if (!r.ok)
        return std::nullopt;
    return report;
}

}  // namespace listening

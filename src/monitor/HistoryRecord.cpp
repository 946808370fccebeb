#include "monitor/HistoryRecord.h"

#include "monitor/ReadingRanges.h"
#include "monitor/RecordJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

using namespace recordjson;

namespace {

// The lines this program writes: one flat object without spaces, each known key once, numbers and
// plain ASCII strings. Such a line is read here directly; for anything else this gives up (none)
// and the full JSON reader decides, so both always agree on what a line means.
class OwnLineReader {
public:
    explicit OwnLineReader(std::string_view text) : s_(text) {}

    // `cut` tells whether the top application was longer than a kept name, or no name at all.
    std::optional<HistoryRecord> read(bool& cut)
    {
        if (!take('{')) return std::nullopt;
        uint32_t seen = 0;
        HistoryRecord r;
        bool first = true;
        while (!take('}')) {
            if (!first && !take(',')) return std::nullopt;
            first = false;
            std::string_view key;
            if (!string(key) || !take(':')) return std::nullopt;
            const std::optional<int> index = fieldIndex(key);
            if (!index || (seen & (1u << *index))) return std::nullopt;
            const int field = *index;
            seen |= 1u << field;
            if (field == topAppField) {
                std::string_view value;
                if (!string(value)) return std::nullopt;
                // Printable ASCII has nothing to clean and one character per byte: nameLine would
                // only cut it, or leave it out when it is nothing but spaces.
                if (value.find_first_not_of(' ') == std::string_view::npos) {
                    cut = true;
                    continue;
                }
                cut = qsizetype(value.size()) > longestName;
                r.topApp = QString::fromLatin1(value.data(), std::min(qsizetype(value.size()), longestName));
                continue;
            }
            double v = 0;
            if (!number(v) || !std::isfinite(v)) return std::nullopt;
            if (v == 0) v = 0;  // the JSON reader has no negative zero, and a "-0%" is not to be shown
            if (!store(r, field, v)) return std::nullopt;
        }
        constexpr uint32_t required = 0x7f;  // time, cpu, memory, down, up, diskRead, diskWrite
        if (pos_ != s_.size() || (seen & required) != required) return std::nullopt;
        return r;
    }

private:
    static constexpr std::string_view keys[] = {"time",    "cpu",    "memory",    "down",  "up",
                                                "diskRead", "diskWrite", "pressureLevel", "temperature", "battery",
                                                "topApp",  "gpu",    "power",     "thermalLevel", "storageFreeFraction",
                                                "peakTemperature"};
    static constexpr int topAppField = 10;

    static std::optional<int> fieldIndex(std::string_view key)
    {
        for (int i = 0; i < int(std::size(keys)); ++i)
            if (keys[i] == key) return i;
        return std::nullopt;
    }

    static std::optional<int64_t> whole(double d)
    {
        if (std::trunc(d) != d || std::fabs(d) > 9007199254740992.0) return std::nullopt;
        return int64_t(d);
    }

    static bool store(HistoryRecord& r, int field, double v)
    {
        switch (field) {
        case 0: r.time = Date{v}; return true;
        case 1: r.cpu = v; return true;
        case 2: r.memory = v; return true;
        case 3: r.down = v; return true;
        case 4: r.up = v; return true;
        case 5: r.diskRead = v; return true;
        case 6: r.diskWrite = v; return true;
        case 7: r.pressureLevel = whole(v); return r.pressureLevel.has_value();
        case 8: r.temperature = v; return true;
        case 9: r.battery = v; return true;
        case 11: r.gpu = v; return true;
        case 12: r.power = v; return true;
        case 13: r.thermalLevel = whole(v); return r.thermalLevel.has_value();
        case 14: r.storageFreeFraction = v; return true;
        case 15: r.peakTemperature = v; return true;
        }
        return false;
    }

    bool take(char c)
    {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Printable ASCII without escapes only.
    bool string(std::string_view& out)
    {
        if (!take('"')) return false;
        const size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            const auto c = static_cast<unsigned char>(s_[pos_]);
            if (c < 0x20 || c >= 0x7f || c == '\\') return false;
            ++pos_;
        }
        if (pos_ == s_.size()) return false;
        out = s_.substr(start, pos_ - start);
        ++pos_;
        return true;
    }

    // JSON's number grammar exactly; the value as the nearest double.
    bool number(double& out)
    {
        const size_t start = pos_;
        take('-');
        if (take('0')) {
        } else if (digits() == 0) {
            return false;
        }
        if (take('.') && digits() == 0) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (digits() == 0) return false;
        }
        const char* begin = s_.data() + start;
        const char* end = s_.data() + pos_;
        const auto [ptr, ec] = std::from_chars(begin, end, out);
        return ec == std::errc() && ptr == end;
    }

    size_t digits()
    {
        const size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        return pos_ - start;
    }

    std::string_view s_;
    size_t pos_ = 0;
};

}  // namespace

std::optional<QByteArray> encodeHistoryLine(const HistoryRecord& r)
{
    QJsonObject o;
    bool ok = putDouble(o, QStringLiteral("time"), r.time.seconds);
    ok = ok && putDouble(o, QStringLiteral("cpu"), r.cpu);
    ok = ok && putDouble(o, QStringLiteral("memory"), r.memory);
    putInt(o, QStringLiteral("pressureLevel"), r.pressureLevel);
    ok = ok && putDouble(o, QStringLiteral("temperature"), r.temperature);
    ok = ok && putDouble(o, QStringLiteral("battery"), r.battery);
    ok = ok && putDouble(o, QStringLiteral("down"), r.down);
    ok = ok && putDouble(o, QStringLiteral("up"), r.up);
    ok = ok && putDouble(o, QStringLiteral("diskRead"), r.diskRead);
    ok = ok && putDouble(o, QStringLiteral("diskWrite"), r.diskWrite);
    putString(o, QStringLiteral("topApp"), r.topApp);
    ok = ok && putDouble(o, QStringLiteral("gpu"), r.gpu);
    ok = ok && putDouble(o, QStringLiteral("power"), r.power);
    putInt(o, QStringLiteral("thermalLevel"), r.thermalLevel);
    ok = ok && putDouble(o, QStringLiteral("storageFreeFraction"), r.storageFreeFraction);
    ok = ok && putDouble(o, QStringLiteral("peakTemperature"), r.peakTemperature);
    if (!ok) return std::nullopt;
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool isPlausible(const HistoryRecord& r)
{
    namespace range = readingrange;
    using range::absentOr;
    return range::time(r.time.seconds) && range::fraction(r.cpu) && range::fraction(r.memory) &&
           absentOr(r.gpu, range::fraction) && absentOr(r.storageFreeFraction, range::fraction) &&
           absentOr(r.battery, range::batteryLevel) && range::bytesPerSecond(r.down) &&
           range::bytesPerSecond(r.up) && range::bytesPerSecond(r.diskRead) && range::bytesPerSecond(r.diskWrite) &&
           absentOr(r.temperature, range::celsius) && absentOr(r.peakTemperature, range::celsius) &&
           absentOr(r.power, range::watts) && absentOr(r.pressureLevel, range::pressureLevel) &&
           absentOr(r.thermalLevel, range::thermalLevel);
}

std::optional<HistoryRecord> decodeHistoryLine(const QByteArray& line, bool* cleaned)
{
    bool cut = false;
    auto own = OwnLineReader(std::string_view(line.constData(), size_t(line.size()))).read(cut);
    if (!own) return decodeHistoryJson(line, cleaned);
    if (!isPlausible(*own)) return std::nullopt;
    if (cleaned) *cleaned = cut;
    return own;
}

std::optional<HistoryRecord> decodeHistoryJson(const QByteArray& line, bool* cleaned)
{
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();

    auto time = requiredDouble(o, QStringLiteral("time"));
    auto cpu = requiredDouble(o, QStringLiteral("cpu"));
    auto memory = requiredDouble(o, QStringLiteral("memory"));
    auto down = requiredDouble(o, QStringLiteral("down"));
    auto up = requiredDouble(o, QStringLiteral("up"));
    auto diskRead = requiredDouble(o, QStringLiteral("diskRead"));
    auto diskWrite = requiredDouble(o, QStringLiteral("diskWrite"));
    if (!time || !cpu || !memory || !down || !up || !diskRead || !diskWrite) return std::nullopt;

    HistoryRecord r;
    r.time = Date{*time};
    r.cpu = *cpu;
    r.memory = *memory;
    r.down = *down;
    r.up = *up;
    r.diskRead = *diskRead;
    r.diskWrite = *diskWrite;
    if (!optionalInt(o, QStringLiteral("pressureLevel"), r.pressureLevel) ||
        !optionalDouble(o, QStringLiteral("temperature"), r.temperature) ||
        !optionalDouble(o, QStringLiteral("battery"), r.battery) ||
        !optionalString(o, QStringLiteral("topApp"), r.topApp) ||
        !optionalDouble(o, QStringLiteral("gpu"), r.gpu) ||
        !optionalDouble(o, QStringLiteral("power"), r.power) ||
        !optionalInt(o, QStringLiteral("thermalLevel"), r.thermalLevel) ||
        !optionalDouble(o, QStringLiteral("storageFreeFraction"), r.storageFreeFraction) ||
        !optionalDouble(o, QStringLiteral("peakTemperature"), r.peakTemperature) || !isPlausible(r))
        return std::nullopt;
    const std::optional<QString> name = nameLine(r.topApp);
    if (cleaned) *cleaned = name != r.topApp;
    r.topApp = name;
    return r;
}

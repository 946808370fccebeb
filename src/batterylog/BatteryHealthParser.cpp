#include "batterylog/BatteryHealthParser.h"

#include "platform/Clock.h"
#include "platform/Text.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>

QString description(BatteryHealthParseError)
{
    return L("这份文件里没有找到电池数据。请选最新日期、文件比较大的那份分析数据（名字以 Analytics 或 log-aggregated 开头）。");
}

namespace BatteryHealthParser {

namespace {

constexpr const char* keyNames[keyCount] = {
    "last_value_CycleCount",
    "BatteryCycleCount",
    "CycleCount",
    "last_value_UpdateTime",
    "last_value_MaximumCapacityPercent",
    "MaximumCapacityPercent",
    "last_value_NominalChargeCapacity",
    "NominalChargeCapacity",
    "last_value_AverageTemperature",
    "last_value_MaximumTemperature",
    "last_value_TotalOperatingTime",
};

constexpr double secondsPerDay = 86400;

using Bytes = std::string_view;

unsigned byteAt(Bytes s, size_t at)
{
    return at < s.size() ? static_cast<unsigned char>(s[at]) : 0u;
}

size_t findText(Bytes text, Bytes needle, size_t from)
{
    if (from > text.size()) return Bytes::npos;
    // An empty text may have no storage at all, and memmem must not be handed a null pointer.
    if (needle.empty()) return from;
    if (text.size() - from < needle.size()) return Bytes::npos;
    const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return hit ? size_t(static_cast<const char*>(hit) - text.data()) : Bytes::npos;
}

bool contains(Bytes text, Bytes needle)
{
    return findText(text, needle, 0) != Bytes::npos;
}

// The length of the white-space character at `at`, 0 when there is none: Unicode's White_Space (HT to
// CR, space, NEL, NBSP, U+1680, U+2000 to U+200A, LS, PS, U+202F, U+205F, U+3000). U+180E left it in
// Unicode 6.3, though PCRE's \s still takes it. A lead byte always starts a character of its own in
// the decoding, so a well-formed sequence here is that character whatever stands before it.
size_t spaceAt(Bytes s, size_t at)
{
    const unsigned c = byteAt(s, at);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    const unsigned c1 = byteAt(s, at + 1);
    if (c == 0xC2) return c1 == 0x85 || c1 == 0xA0 ? 2 : 0;
    const unsigned c2 = byteAt(s, at + 2);
    switch (c) {
    case 0xE1:
        return c1 == 0x9A && c2 == 0x80 ? 3 : 0;
    case 0xE2:
        return (c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) || (c1 == 0x81 && c2 == 0x9F) ? 3 : 0;
    case 0xE3:
        return c1 == 0x80 && c2 == 0x80 ? 3 : 0;
    default:
        return 0;
    }
}

size_t skipSpace(Bytes s, size_t at)
{
    while (const size_t n = spaceAt(s, at)) at += n;
    return at;
}

// The length of the line break at `at`, 0 when there is none: LF, CR, NEL, LS and PS break lines; a
// vertical tab or form feed does not.
size_t lineBreakAt(Bytes s, size_t at)
{
    const unsigned c = byteAt(s, at);
    if (c == '\n' || c == '\r') return 1;
    if (c == 0xC2) return byteAt(s, at + 1) == 0x85 ? 2 : 0;
    return c == 0xE2 && byteAt(s, at + 1) == 0x80 && (byteAt(s, at + 2) == 0xA8 || byteAt(s, at + 2) == 0xA9) ? 3 : 0;
}

bool lineBreakEndsAt(Bytes s, size_t at)
{
    for (size_t n = 1; n <= 3; ++n)
        if (at >= n && lineBreakAt(s, at - n) == n) return true;
    return false;
}

bool isDigit(unsigned c)
{
    return c >= '0' && c <= '9';
}

size_t skipDigits(Bytes s, size_t at)
{
    while (isDigit(byteAt(s, at))) ++at;
    return at;
}

// The number at `at`, empty when there is none: -?[0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)? not followed
// by [0-9.eE]. Taking less of a longer number always leaves one of those next, so only the longest
// reading can match.
Bytes numberAt(Bytes s, size_t at)
{
    size_t end = at + (byteAt(s, at) == '-');
    if (!isDigit(byteAt(s, end))) return {};
    end = skipDigits(s, end);
    if (byteAt(s, end) == '.' && isDigit(byteAt(s, end + 1))) end = skipDigits(s, end + 1);
    if (const unsigned e = byteAt(s, end); e == 'e' || e == 'E') {
        const size_t sign = end + 1 + (byteAt(s, end + 1) == '+' || byteAt(s, end + 1) == '-');
        if (isDigit(byteAt(s, sign))) end = skipDigits(s, sign);
    }
    const unsigned next = byteAt(s, end);
    if (isDigit(next) || next == '.' || next == 'e' || next == 'E') return {};
    return s.substr(at, end - at);
}

// Where the form's separator and the white space around it end, after a key's opening text.
size_t valueStart(Bytes s, size_t at, Form form)
{
    at = skipSpace(s, at);
    if (form == Form::line) {
        if (byteAt(s, at) != ':') return Bytes::npos;
        return skipSpace(s, at + 1);
    }
    const Bytes rest = s.substr(std::min(at, s.size()));
    for (const Bytes element : {Bytes("<integer>"), Bytes("<real>")})
        if (rest.starts_with(element)) return skipSpace(s, at + element.size());
    return Bytes::npos;
}

// The decimal conversion must not follow the user's locale, which may use a decimal comma.
double toDouble(Bytes digits)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string text(digits);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// The number the key stands for in `text`: its first match, when that converts to a finite value.
std::optional<double> readKey(Bytes text, Key key, Form form)
{
    const Bytes opening = patterns(form)[size_t(key)].opening;
    for (size_t hit = findText(text, opening, 0); hit != Bytes::npos; hit = findText(text, opening, hit + 1)) {
        const size_t at = valueStart(text, hit + opening.size(), form);
        if (at == Bytes::npos) continue;
        const Bytes number = numberAt(text, at);
        if (number.empty()) continue;
        const double value = toDouble(number);
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// The first of `keys` that yields a number decides, even when that number is then out of range.
template <size_t N>
std::optional<double> readField(Bytes text, const Key (&keys)[N], Form form)
{
    for (Key key : keys)
        if (auto value = readKey(text, key, form)) return value;
    return std::nullopt;
}

// Truncated toward zero and kept only within the inclusive bounds.
std::optional<int64_t> truncatedWithin(std::optional<double> value, int64_t low, int64_t high)
{
    if (!value) return std::nullopt;
    const double t = std::trunc(*value);
    if (t < double(low) || t > double(high)) return std::nullopt;
    return int64_t(t);
}

std::optional<double> within(std::optional<double> value, double low, double high)
{
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

std::optional<BatteryHealthRecord> extract(Bytes text, Date importMoment, Form form)
{
    static constexpr Key cycleKeys[] = {Key::lastValueCycleCount, Key::batteryCycleCount, Key::cycleCount};
    static constexpr Key timeKeys[] = {Key::lastValueUpdateTime};
    static constexpr Key maximumTemperatureKeys[] = {Key::lastValueMaximumTemperature};
    static constexpr Key capacityPercentKeys[] = {Key::lastValueMaximumCapacityPercent, Key::maximumCapacityPercent};
    static constexpr Key capacityKeys[] = {Key::lastValueNominalChargeCapacity, Key::nominalChargeCapacity};
    static constexpr Key averageTemperatureKeys[] = {Key::lastValueAverageTemperature};
    static constexpr Key operatingTimeKeys[] = {Key::lastValueTotalOperatingTime};

    const auto cycles = truncatedWithin(readField(text, cycleKeys, form), 0, 100000);
    if (!cycles) return std::nullopt;

    BatteryHealthRecord record;
    record.cycleCount = *cycles;
    record.importedAt = importMoment;

    const auto time = within(readField(text, timeKeys, form), 0, importMoment.toUnix() + secondsPerDay);
    record.recordedAt = time ? Date::fromUnix(*time) : importMoment;
    record.inferredDate = !time;

    if (auto tenths = readField(text, maximumTemperatureKeys, form))
        record.maximumTemperature = within(*tenths / 10, -50, 120);
    if (auto percent = truncatedWithin(readField(text, capacityPercentKeys, form), 0, 200))
        record.maximumCapacityPercent = int(*percent);
    if (auto capacity = truncatedWithin(readField(text, capacityKeys, form), 1, 100000))
        record.currentCapacity = int(*capacity);
    record.averageTemperature = within(readField(text, averageTemperatureKeys, form), -50, 120);
    record.operatingHours = truncatedWithin(readField(text, operatingTimeKeys, form), 0, 1000000);
    return record;
}

Result parseBytes(Bytes text, Date importMoment)
{
    static constexpr Bytes marker = "CycleCount";
    static constexpr Bytes plistKey = "<key>";

    // Only lines that mention the marker are looked at, so the search jumps from one to the next and
    // finds each one's bounds around it.
    std::optional<BatteryHealthRecord> best;
    size_t from = 0;
    while (from < text.size()) {
        const size_t hit = findText(text, marker, from);
        if (hit == Bytes::npos) break;
        size_t start = hit;
        while (start > 0 && !lineBreakEndsAt(text, start)) --start;
        size_t end = hit + marker.size();
        while (end < text.size() && !lineBreakAt(text, end)) ++end;
        from = end;

        const Bytes line = text.substr(start, end - start);
        if (contains(line, plistKey)) continue;
        auto candidate = extract(line, importMoment, Form::line);
        if (!candidate) continue;
        if (!best || isBetterRecord(*best, *candidate)) best = std::move(candidate);
    }
    if (best) return *best;

    if (contains(text, plistKey))
        if (auto record = extract(text, importMoment, Form::propertyList)) return *record;
    return BatteryHealthParseError::noBatteryData;
}

Bytes bytesOf(QByteArrayView bytes)
{
    return Bytes(bytes.data(), size_t(bytes.size()));
}

Patterns makePatterns(Form form)
{
    Patterns table;
    for (int i = 0; i < keyCount; ++i) {
        const std::string key = keyNames[i];
        table[size_t(i)].opening = form == Form::line ? '"' + key + '"' : "<key>" + key + "</key>";
    }
    return table;
}

}  // namespace

const Patterns& patterns(Form form)
{
    static const Patterns line = makePatterns(Form::line);
    static const Patterns propertyList = makePatterns(Form::propertyList);
    return form == Form::line ? line : propertyList;
}

std::optional<BatteryHealthRecord> extractRecord(QStringView text, Date importMoment, Form form)
{
    const QByteArray utf8 = text.toUtf8();
    return extract(bytesOf(utf8), importMoment, form);
}

bool isBetterRecord(const BatteryHealthRecord& current, const BatteryHealthRecord& candidate)
{
    const bool currentInferred = current.hasInferredDate();
    const bool candidateInferred = candidate.hasInferredDate();
    if (currentInferred != candidateInferred) return currentInferred;
    return candidate.recordedAt >= current.recordedAt;
}

Result parse(QStringView text, Date importMoment)
{
    const QByteArray utf8 = text.toUtf8();
    return parseBytes(bytesOf(utf8), importMoment);
}

Result parseUtf8(QByteArrayView bytes)
{
    return parseUtf8(bytes, platform::Clock::system().now());
}

Result parseUtf8(QByteArrayView bytes, Date importMoment)
{
    return parseBytes(bytesOf(bytes), importMoment);
}

}  // namespace BatteryHealthParser

#include "batterylog/BatteryHealthParser.h"

#include "platform/Clock.h"
#include "platform/Text.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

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

// The decimal conversion must not follow the user's locale, which may use a decimal comma.
double toDouble(QStringView digits)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray ascii = digits.toLatin1();
    return strtod_l(ascii.constData(), nullptr, cLocale);
}

// The number the key stands for in `text`: its first match, when that converts to a finite value.
std::optional<double> readKey(QStringView text, Key key, Form form)
{
    const QRegularExpressionMatch match = patterns(form)[size_t(key)].match(text);
    if (!match.hasMatch()) return std::nullopt;
    const double value = toDouble(match.capturedView(1));
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// The first of `keys` that yields a number decides, even when that number is then out of range.
template <size_t N>
std::optional<double> readField(QStringView text, const Key (&keys)[N], Form form)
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

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == u'\u0085' || u == u'\u2028' || u == u'\u2029';
}

}  // namespace

QString keyName(Key key)
{
    return QString::fromLatin1(keyNames[size_t(key)]);
}

Patterns makePatterns(Form form)
{
    static const QString number = QStringLiteral("(-?[0-9]+(?:\\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)(?![0-9.eE])");
    Patterns table;
    for (int i = 0; i < keyCount; ++i) {
        const QString key = QRegularExpression::escape(QString::fromLatin1(keyNames[i]));
        const QString text = form == Form::line
            ? QStringLiteral("\"") + key + QStringLiteral("\"\\s*:\\s*") + number
            : QStringLiteral("<key>") + key + QStringLiteral("</key>\\s*<(?:integer|real)>\\s*") + number;
        // Unicode properties make \s match every Unicode white space, line breaks included.
        table[size_t(i)] = QRegularExpression(text, QRegularExpression::UseUnicodePropertiesOption);
        table[size_t(i)].optimize();
    }
    return table;
}

const Patterns& patterns(Form form)
{
    static const Patterns line = makePatterns(Form::line);
    static const Patterns propertyList = makePatterns(Form::propertyList);
    return form == Form::line ? line : propertyList;
}

std::optional<BatteryHealthRecord> extractRecord(QStringView text, Date importMoment, Form form)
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

bool isBetterRecord(const BatteryHealthRecord& current, const BatteryHealthRecord& candidate)
{
    const bool currentInferred = current.hasInferredDate();
    const bool candidateInferred = candidate.hasInferredDate();
    if (currentInferred != candidateInferred) return currentInferred;
    return candidate.recordedAt >= current.recordedAt;
}

Result parse(QStringView text)
{
    return parse(text, platform::Clock::system().now());
}

Result parse(QStringView text, Date importMoment)
{
    static constexpr QStringView marker = u"CycleCount";
    static constexpr QStringView plistKey = u"<key>";

    // Only lines that mention the marker are looked at, so the search jumps from one to the next and
    // finds each one's bounds around it.
    std::optional<BatteryHealthRecord> best;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype hit = text.indexOf(marker, from);
        if (hit < 0) break;
        qsizetype start = hit;
        while (start > 0 && !isLineBreak(text[start - 1])) --start;
        qsizetype end = hit + marker.size();
        while (end < text.size() && !isLineBreak(text[end])) ++end;
        from = end;

        const QStringView line = text.sliced(start, end - start);
        if (line.contains(plistKey)) continue;
        auto candidate = extractRecord(line, importMoment, Form::line);
        if (!candidate) continue;
        if (!best || isBetterRecord(*best, *candidate)) best = std::move(candidate);
    }
    if (best) return *best;

    if (text.contains(plistKey))
        if (auto record = extractRecord(text, importMoment, Form::propertyList)) return *record;
    return BatteryHealthParseError::noBatteryData;
}

}  // namespace BatteryHealthParser

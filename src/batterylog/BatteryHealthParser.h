#pragma once

#include "batterylog/BatteryHealthRecord.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <string>
#include <variant>

enum class BatteryHealthParseError { noBatteryData };
QString description(BatteryHealthParseError error);

// Finds the battery counters in the text of an iPhone or iPad analytics log: JSON lines, or an XML
// property list. Each figure is found by a pattern built from its key, whatever the nesting around it.
// The patterns are matched on the UTF-8 bytes themselves, so a log is never decoded as a whole: an
// ill-formed byte matches nothing, exactly as the U+FFFD it would decode to, and white space is every
// Unicode white space (line breaks included).
namespace BatteryHealthParser {

enum class Form { line, propertyList };

// The keys, in the order they are tried.
inline constexpr int keyCount = 11;
enum class Key {
    lastValueCycleCount,
    batteryCycleCount,
    cycleCount,
    lastValueUpdateTime,
    lastValueMaximumCapacityPercent,
    maximumCapacityPercent,
    lastValueNominalChargeCapacity,
    nominalChargeCapacity,
    lastValueAverageTemperature,
    lastValueMaximumTemperature,
    lastValueTotalOperatingTime,
};

// A key's pattern in one form: the literal text that opens it, then white space, the form's separator
// (":", or "<integer>" or "<real>"), white space and a number that no digit, point or "e" runs on:
//   line form:           "KEY"\s*:\s*NUMBER
//   property-list form:  <key>KEY</key>\s*<(?:integer|real)>\s*NUMBER
struct KeyPattern {
    std::string opening;
};
using Patterns = std::array<KeyPattern, keyCount>;  // indexed by Key

// The patterns of one form, made once per run and shared by every thread.
const Patterns& patterns(Form form);

using Result = std::variant<BatteryHealthRecord, BatteryHealthParseError>;

// The best battery record of a log's bytes as read, taken as UTF-8, with the current time as the import
// moment unless one is given.
Result parseUtf8(QByteArrayView bytes);
Result parseUtf8(QByteArrayView bytes, Date importMoment);
// The same from decoded text.
Result parse(QStringView text, Date importMoment);

// The record of `text` read in one form; none when no accepted cycle count is found.
std::optional<BatteryHealthRecord> extractRecord(QStringView text, Date importMoment, Form form);

// Whether `candidate` replaces `current` as the best record.
bool isBetterRecord(const BatteryHealthRecord& current, const BatteryHealthRecord& candidate);

}  // namespace BatteryHealthParser

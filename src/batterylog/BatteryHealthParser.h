#pragma once

#include "batterylog/BatteryHealthRecord.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <array>
#include <variant>

enum class BatteryHealthParseError { noBatteryData };
QString description(BatteryHealthParseError error);

// Finds the battery counters in the text of an iPhone or iPad analytics log: JSON lines, or an XML
// property list. Each figure is found by a pattern built from its key, whatever the nesting around it.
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
QString keyName(Key key);

using Patterns = std::array<QRegularExpression, keyCount>;  // indexed by Key

// The compiled patterns of one form, made once per run and shared by every thread.
const Patterns& patterns(Form form);
Patterns makePatterns(Form form);

using Result = std::variant<BatteryHealthRecord, BatteryHealthParseError>;

// The best battery record of a log, with the current time as the import moment.
Result parse(QStringView text);
Result parse(QStringView text, Date importMoment);

// The record of `text` read in one form; none when no accepted cycle count is found.
std::optional<BatteryHealthRecord> extractRecord(QStringView text, Date importMoment, Form form);

// Whether `candidate` replaces `current` as the best record.
bool isBetterRecord(const BatteryHealthRecord& current, const BatteryHealthRecord& candidate);

}  // namespace BatteryHealthParser

#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// A closed range of values on a chart's y axis.
struct ValueRange {
    double lower = 0;
    double upper = 1;
    bool operator==(const ValueRange&) const = default;
};

// How a history chart reads its numbers: the y ticks it places and how a value is written, compact
// for axis labels and full for readings.
struct HistoryChartScale {
    enum class Kind { number, levels, percent, speed };

    Kind kind = Kind::percent;
    QString unit;        // number: written right after the number (" W" carries its own space)
    QStringList levels;  // levels: the name of level i at index i

    static HistoryChartScale number(QString unit) { return {Kind::number, std::move(unit), {}}; }
    static HistoryChartScale levelNames(QStringList names) { return {Kind::levels, {}, std::move(names)}; }
    static HistoryChartScale percent() { return {Kind::percent, {}, {}}; }
    static HistoryChartScale speed() { return {Kind::speed, {}, {}}; }

    // Tick values, or none when the chart is to place its own (number).
    std::optional<std::vector<double>> axisValues(ValueRange domain) const;
    QString valueText(double value, bool compact) const;

    bool operator==(const HistoryChartScale&) const = default;
};

// The level as a whole number, when the value is one and fits a signed 64-bit integer.
std::optional<int64_t> wholeLevel(double value);

// The memory-pressure word: "正常", "偏高", "紧张", else "未知".
QString pressureLevelName(int64_t level);

#pragma once

#include "listening/ListeningReport.h"

#include <QColor>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <vector>

// What the daily-listening chart shows, worked out from the summary, the report's zone and the
// user's selection: no painting here.
namespace ui::listening {

// One bar: position 0 (oldest) to 29 (the last listening day).
struct ChartDay {
    int id = 0;
    Date date;           // the day's first instant in the report's zone
    double seconds = 0;  // 0 for a day without listening time
    bool operator==(const ChartDay&) const = default;
};

inline constexpr int chartWindow = 30;

// The 30 calendar days that end with the summary's last listening day (not today); none without days.
std::vector<ChartDay> chartDays(const ::listening::ListeningSummary& summary, const QTimeZone& zone);

// A chosen x value (bar units) as a bar: rounded half away from zero, held to 0…29.
std::optional<int> selectedIndex(std::optional<double> selection);

struct ChartBar {
    double x = 0;     // the bar's centre
    double value = 0; // height in the unit
    QColor color;     // opacity included
    bool operator==(const ChartBar&) const = default;
};

struct ChartTick {
    double value = 0;
    QString text;
    bool operator==(const ChartTick&) const = default;
};

struct ListeningChartView {
    std::vector<ChartDay> days;
    std::optional<int> selectedIndex;
    std::optional<ChartDay> selectedDay;
    double divisor = 60;           // 3600 when the tallest bar is an hour or more
    QString unitText;              // "分钟" or "小时"
    double yTop = 1;               // the value axis runs 0…yTop
    std::vector<ChartTick> ticks;  // about three round values on the axis
    std::vector<ChartBar> bars;
    QString readoutCaption;        // the window, or the selected day's date
    QString readoutValue;          // the window's total, or the selected day's time
    bool showsTotalButton = false; // "查看总计"
    QString firstDateText, lastDateText;
};

ListeningChartView listeningChartView(const ::listening::ListeningSummary& summary, const QTimeZone& zone,
                                      std::optional<double> selection, const QLocale& locale = QLocale());

}  // namespace ui::listening

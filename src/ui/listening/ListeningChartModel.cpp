#include "ui/listening/ListeningChartModel.h"

#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/ChartKit.h"
#include "ui/listening/ListeningTexts.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <map>

namespace ui::listening {

std::vector<ChartDay> chartDays(const ::listening::ListeningSummary& summary, const QTimeZone& zone)
{
    std::vector<ChartDay> days;
    if (summary.days.empty()) return days;
    std::map<double, double> durations;
    const size_t from = summary.days.size() > size_t(chartWindow) ? summary.days.size() - chartWindow : 0;
    for (size_t i = from; i < summary.days.size(); ++i) durations[summary.days[i].date.seconds] = summary.days[i].duration;

    // Days are counted on the calendar date and each one starts where the zone says it starts: a day
    // whose midnight does not exist (a clock change at 0:00) still meets its stored start.
    const QDate last = summary.days.back().date.toDateTime().toTimeZone(zone).date();
    days.reserve(chartWindow);
    for (int i = 0; i < chartWindow; ++i) {
        const QDate day = last.addDays(i - (chartWindow - 1));
        const QDateTime start = day.startOfDay(zone);
        if (!day.isValid() || !start.isValid()) continue;
        const Date date = Date::fromUnix(double(start.toSecsSinceEpoch()));
        const auto found = durations.find(date.seconds);
        days.push_back({i, date, found != durations.end() ? found->second : 0.0});
    }
    return days;
}

std::optional<int> selectedIndex(std::optional<double> selection)
{
    if (!selection || std::isnan(*selection)) return std::nullopt;
    const double rounded = std::round(*selection);  // halves away from zero
    return int(std::clamp(rounded, 0.0, double(chartWindow - 1)));
}

ListeningChartView listeningChartView(const ::listening::ListeningSummary& summary, const QTimeZone& zone,
                                      std::optional<double> selection, const QLocale& locale)
{
    ListeningChartView v;
    v.days = chartDays(summary, zone);
    v.selectedIndex = selectedIndex(selection);
    if (v.selectedIndex)
        for (const ChartDay& d : v.days)
            if (d.id == *v.selectedIndex) {
                v.selectedDay = d;
                break;
            }

    double largest = 0, total = 0;
    for (const ChartDay& d : v.days) {
        largest = std::max(largest, d.seconds);
        total += d.seconds;
    }
    const bool hours = largest >= 3600;
    v.divisor = hours ? 3600 : 60;
    v.unitText = hours ? L("小时") : L("分钟");
    v.yTop = std::max(1.0, largest / v.divisor);
    // About three marks; a range that rounds to only two gets the next finer round step.
    std::vector<double> ticks = chart::niceTicks(0, v.yTop, 3);
    for (int count = 4; ticks.size() < 3 && count <= 6; ++count) ticks = chart::niceTicks(0, v.yTop, count);
    for (double t : ticks) v.ticks.push_back({t, shortNumberText(t, locale)});

    const QColor green = color(Palette::green), blue = color(Palette::blue);
    for (const ChartDay& d : v.days) {
        const bool chosen = v.selectedIndex && d.id == *v.selectedIndex;
        const double opacity = v.selectedDay && !chosen ? 0.45 : 1.0;
        v.bars.push_back({double(d.id), d.seconds / v.divisor, colors::withAlpha(chosen ? green : blue, opacity)});
    }

    if (v.selectedDay) {
        v.readoutCaption = monthDayText(v.selectedDay->date, zone, locale);
        v.readoutValue = durationText(v.selectedDay->seconds, locale);
        v.showsTotalButton = true;
    } else {
        v.readoutCaption = L("最近一条记录往前 30 天");
        v.readoutValue = durationText(total, locale);
    }
    if (!v.days.empty()) {
        v.firstDateText = monthDayText(v.days.front().date, zone, locale);
        v.lastDateText = monthDayText(v.days.back().date, zone, locale);
    }
    return v;
}

}  // namespace ui::listening

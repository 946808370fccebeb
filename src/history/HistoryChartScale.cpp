/*
 * Maps chart values to y ticks and to text by the scale's kind: levels are whole indices into the
 * names list, percent ticks sit at 0, 0.5 and 1, and numbers leave tick placement to the chart.
 */
#include "history/HistoryChartScale.h"

#include "monitor/Formatters.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"

#include <cmath>

std::optional<int64_t> wholeLevel(double value)
{
    // Checked before the cast: converting NaN, an infinity or an out-of-range double is undefined.
    if (value != std::trunc(value)) return std::nullopt;
    // The bounds admit exactly the doubles that fit int64: -2^63 passes and 2^63 does not.
    // Infinities get past the trunc test and are stopped here; NaN already failed it.
    if (!(value > -9.223372036854778e18 && value < 9.223372036854776e18)) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<std::vector<double>> HistoryChartScale::axisValues(ValueRange domain) const
{
    switch (kind) {
    case Kind::number: return std::nullopt;
    case Kind::levels: {
        std::vector<double> ticks;
        for (qsizetype i = 0; i < levels.size(); ++i) ticks.push_back(double(i));
        return ticks;
    }
    case Kind::percent: return std::vector<double>{0, 0.5, 1};
    // Speed has no fixed top, so an upper bound of 8e6 gives ticks at 0, 4e6 and 8e6.
    case Kind::speed: return std::vector<double>{0, domain.upper * 0.5, domain.upper};
    }
    return std::nullopt;
}

QString HistoryChartScale::valueText(double value, bool compact) const
{
    switch (kind) {
    case Kind::number: return platform::formatFixed(value, compact ? 0 : 1) + unit;
    case Kind::levels: {
        const auto level = wholeLevel(value);
        // Fractional or out-of-range values, such as 2.5, or 3 with three names, show a dash.
        if (level && *level >= 0 && *level < levels.size()) return levels[qsizetype(*level)];
        return QStringLiteral("—");
    }
    case Kind::percent: return percentText(value, compact ? 0 : 1);
    case Kind::speed: return rateText(value);
    }
    return {};
}

QString pressureLevelName(int64_t level)
{
    switch (level) {
    case 0: return L("正常");
    case 1: return L("偏高");
    case 2: return L("紧张");
    default: return L("未知");
    }
}

#include "history/HistoryTrendChart.h"

#include <cmath>

std::vector<HistoryTrendChart::Sample> HistoryTrendChart::makeSamples(const Series& series,
                                                                     const HistoryChartContext& context)
{
    std::vector<Sample> out;
    int64_t segment = 0;
    const double joinLimit = 1.6 * context.interval;
    for (const HistoryRecord& record : context.records()) {
        const std::optional<double> value = series.value(record);
        if (!value || !std::isfinite(*value)) continue;
        if (!out.empty() && record.time - out.back().time <= joinLimit) {
            out.back().isolated = false;
            out.push_back({record.time, *value, out.back().segment, false});
        } else {
            out.push_back({record.time, *value, ++segment, true});
        }
    }
    return out;
}

QString HistoryTrendChart::readingText(size_t seriesIndex, const HistoryRecord* record) const
{
    if (!record || seriesIndex >= series.size()) return QStringLiteral("—");
    const std::optional<double> value = series[seriesIndex].value(*record);
    if (!value) return QStringLiteral("—");
    return scale.valueText(*value, false);
}

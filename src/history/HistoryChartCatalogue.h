#pragma once

#include "history/HistoryTrendChart.h"
#include "monitor/MacAlertEvent.h"

#include <optional>
#include <vector>

namespace history {

// The regular charts of the tab, in display order; the focused event's kind drops the chart that
// the event chart shows instead.
std::vector<HistoryTrendChart> trendCharts(std::optional<AlertKind> focusedKind, const HistoryChartContext& context);

// The large chart heading a focused event, with the note above it when the chart falls back to
// older records' data.
struct EventChart {
    std::optional<QString> note;
    HistoryTrendChart chart;
};
std::optional<EventChart> eventChart(const MacAlertEvent& event, const HistoryChartContext& context);

// A chart of the catalogue: samples and the y range worked out from the scale.
HistoryTrendChart makeChart(QString title, const HistoryChartContext& context, HistoryChartScale scale,
                            std::vector<HistoryTrendChart::Series> series, bool expanded);
// The y range for the scale over the samples (and, for numbers, the context's threshold and
// event reading).
ValueRange yDomainFor(const HistoryChartScale& scale, const std::vector<std::vector<HistoryTrendChart::Sample>>& samples,
                      const HistoryChartContext& context);

}  // namespace history

#pragma once

#include "history/HistoryChartContext.h"
#include "history/HistoryChartScale.h"
#include "monitor/Formatters.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One chart card of the history tab as data: the series over the tab's records, cut into
// unbroken runs, and the y range of the plot. The widget draws it as it stands.
struct HistoryTrendChart {
    struct Series {
        QString title;
        PaletteColor tint;
        std::function<std::optional<double>(const HistoryRecord&)> value;
    };

    struct Sample {
        Date time;
        double value = 0;      // always finite
        int64_t segment = 0;   // unbroken run the sample belongs to, from 1 within its series
        bool isolated = false;  // the only sample of its run so far
        bool operator==(const Sample&) const = default;
    };

    QString title;
    HistoryChartContext context;
    HistoryChartScale scale;
    std::vector<Series> series;
    bool expanded = false;
    std::vector<std::vector<Sample>> samples;  // one list per series
    ValueRange yDomain;

    // Skips absent and non-finite values; a run breaks where kept samples lie more than
    // 1.6 × interval apart.
    static std::vector<Sample> makeSamples(const Series& series, const HistoryChartContext& context);

    // Height of the plot area in points.
    double plotHeight() const { return expanded ? 208 : (series.size() >= 2 ? 116 : 140); }
    // The series' reading in the selected record, full form; "—" without one.
    QString readingText(size_t seriesIndex, const HistoryRecord* record) const;
};

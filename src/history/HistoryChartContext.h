#pragma once

#include "history/HistoryPoints.h"
#include "monitor/HistoryRecord.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class HistoryChartSelection;

// What every chart of one redraw of the history tab shares. The points are shared, not copied,
// between the charts and the summary.
struct HistoryChartContext {
    std::shared_ptr<const std::vector<HistoryRecord>> points = std::make_shared<const std::vector<HistoryRecord>>();
    DateRange domain;
    double interval = 60;  // nominal spacing of the points: 60 for minutes, 900 for buckets
    bool dateLabels = false;
    std::optional<Date> eventDate;
    QPointer<HistoryChartSelection> selection;
    std::optional<double> threshold;
    std::optional<double> eventValue;

    const std::vector<HistoryRecord>& records() const { return *points; }

    // The record nearest `date` (ties to the earlier one), when it lies within 0.9 × interval.
    const HistoryRecord* recordNear(Date date) const;
    // The record whose readings show: none over a gap, else the hovered or pinned one, else the one
    // at the focused alert, else the latest.
    const HistoryRecord* selectedRecord() const;
};

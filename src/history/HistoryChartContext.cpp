/*
 * Picks the record whose readings show: selectedRecord chooses a date from the shared selection,
 * else from the focused event, and recordNear maps that date to the nearest point within reach,
 * else it falls back to the latest point.
 */
#include "history/HistoryChartContext.h"

#include "history/HistoryChartSelection.h"

#include <cmath>

const HistoryRecord* HistoryChartContext::recordNear(Date date) const
{
    const std::vector<HistoryRecord>& list = *points;
    size_t lo = 0, hi = list.size();
    // Binary search for the first record not earlier than `date`, which relies on the points
    // ascending by time; its predecessor is the only other candidate.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (list[mid].time < date)
            lo = mid + 1;
        else
            hi = mid;
    }
    const HistoryRecord* best = nullptr;
    if (lo >= 1) best = &list[lo - 1];
    if (lo < list.size() && (!best || std::fabs(list[lo].time - date) < std::fabs(best->time - date)))
        best = &list[lo];
    // With interval 60 the reach is 54 s, so a date 55 s from both neighbours falls in a gap and
    // yields null; the negated test also rejects a NaN distance.
    if (!best || !(std::fabs(best->time - date) <= 0.9 * interval)) return nullptr;
    return best;
}

const HistoryRecord* HistoryChartContext::selectedRecord() const
{
    if (selection) {
        if (selection->hover().kind == HistoryChartSelection::Hover::Kind::gap) return nullptr;
        if (auto date = selection->selectedDate()) return recordNear(*date);
    }
    if (eventDate) return recordNear(*eventDate);
    return points->empty() ? nullptr : &points->back();
}

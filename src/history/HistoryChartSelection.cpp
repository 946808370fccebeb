/*
 * The setters store and signal only on a real change, and selectedDate prefers the hover over the
 * pin, with a gap hiding both.
 */
#include "history/HistoryChartSelection.h"

void HistoryChartSelection::setHover(Hover value)
{
    // Hover equality ignores the date unless both values are samples, so two gap hovers never
    // signal.
    if (hover_ == value) return;
    hover_ = value;
    emit hoverChanged();
}

void HistoryChartSelection::setPinned(std::optional<Date> value)
{
    if (pinned_ == value) return;
    pinned_ = value;
    emit pinnedChanged();
}

std::optional<Date> HistoryChartSelection::selectedDate() const
{
    switch (hover_.kind) {
    case Hover::Kind::sample: return hover_.date;
    case Hover::Kind::gap: return std::nullopt;
    case Hover::Kind::idle: return pinned_;
    }
    return std::nullopt;
}

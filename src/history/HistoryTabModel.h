#pragma once

#include "history/HistoryChartCatalogue.h"
#include "history/HistoryChartContext.h"
#include "monitor/MacAlertEvent.h"

#include <QLocale>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>
#include <vector>

class HistoryChartSelection;

// The span the history tab shows when no event is focused.
enum class HistoryRange { hour, day, week };

inline constexpr std::array<HistoryRange, 3> allHistoryRanges{HistoryRange::hour, HistoryRange::day,
                                                              HistoryRange::week};

QString historyRangeRawValue(HistoryRange range);
std::optional<HistoryRange> historyRangeFromRawValue(const QString& raw);
QString historyRangeTitle(HistoryRange range);
double historyRangeDuration(HistoryRange range);

// What the history tab shows, worked out anew at every redraw from the store, the focused event's
// id, the chosen range and the time.
struct HistoryTabModel {
    // The tab's sections, top to bottom, each present only under its condition.
    enum class Section {
        focusedEvent,      // back button, the event's card, the legend line
        saveFailedNotice,  // "暂时无法保存异常事件。"
        expiredNotice,     // "这条异常记录已过期或已清除。" with "好"
        header,            // title, line and range picker
        eventList,         // the event card
        readingSummary,
        eventChart,
        chartGrid,
        emptyState,
        clearButton,       // "清除历史数据"
    };

    struct EventEntry {
        QUuid id;
        QString symbol;
        QString title;
        QString dateText;  // abbreviated date and short time
        QString menuText;  // title · date, for the "更多异常事件" menu
    };

    struct EmptyState {
        QString title;
        QString description;
        int minimumHeight = 0;
    };

    std::vector<Section> sections;
    std::optional<MacAlertEvent> focusedEvent;
    HistoryChartContext context;
    std::vector<EventEntry> eventRows;   // the three newest events
    std::vector<EventEntry> menuEvents;  // the fourth to the last
    bool showsEventOptions = false;      // the "清除异常事件" menu of the event card
    std::optional<EmptyState> empty;
    std::optional<history::EventChart> eventChart;
    std::vector<HistoryTrendChart> charts;

    bool has(Section s) const;
};

// The focused event: the first in `events` (newest first) with that id.
const MacAlertEvent* focusedEvent(const std::vector<MacAlertEvent>& events, const std::optional<QUuid>& eventID);

HistoryTabModel buildHistoryTab(const std::vector<HistoryRecord>& records, const std::vector<MacAlertEvent>& events,
                                bool eventSaveFailed, const std::optional<QUuid>& eventID, HistoryRange range,
                                Date now, HistoryChartSelection* selection, const QLocale& locale = QLocale());

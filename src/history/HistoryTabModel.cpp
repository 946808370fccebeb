/*
 * Turns stored records and alert events into the history tab's model. buildHistoryTab first
 * resolves the focused event by id, then builds one chart context: either a window around the
 * event, or the chosen range ending now, bucketed only for the week range. It then lists the
 * sections in display order, fills in the charts or an empty state, and splits the events into
 * rows and a menu. The range helpers give each range its stored name, its title and its length in
 * seconds.
 */
#include "history/HistoryTabModel.h"

#include "history/AlertEventSummaryModel.h"
#include "history/HistoryChartSelection.h"
#include "platform/DateText.h"
#include "platform/Text.h"

#include <algorithm>

QString historyRangeRawValue(HistoryRange range)
{
    switch (range) {
    case HistoryRange::hour: return QStringLiteral("hour");
    case HistoryRange::day: return QStringLiteral("day");
    case HistoryRange::week: return QStringLiteral("week");
    }
    return {};
}

// Acts as the inverse of historyRangeRawValue; any other string gives none.
std::optional<HistoryRange> historyRangeFromRawValue(const QString& raw)
{
    for (HistoryRange r : allHistoryRanges)
        if (historyRangeRawValue(r) == raw) return r;
    return std::nullopt;
}

QString historyRangeTitle(HistoryRange range)
{
    switch (range) {
    case HistoryRange::hour: return L("1 小时");
    case HistoryRange::day: return L("24 小时");
    case HistoryRange::week: return L("7 天");
    }
    return {};
}

double historyRangeDuration(HistoryRange range)
{
    switch (range) {
    case HistoryRange::hour: return 3600;
    case HistoryRange::day: return 86400;
    case HistoryRange::week: return 604800;
    }
    return 0;
}

bool HistoryTabModel::has(Section s) const
{
    return std::find(sections.begin(), sections.end(), s) != sections.end();
}

const MacAlertEvent* focusedEvent(const std::vector<MacAlertEvent>& events, const std::optional<QUuid>& eventID)
{
    // No id, or an id that matches no event, gives null; only the second case leads to the expired
    // notice.
    if (!eventID) return nullptr;
    for (const MacAlertEvent& e : events)
        if (e.id == *eventID) return &e;
    return nullptr;
}

HistoryTabModel buildHistoryTab(const std::vector<HistoryRecord>& records, const std::vector<MacAlertEvent>& events,
                                bool eventSaveFailed, const std::optional<QUuid>& eventID, HistoryRange range,
                                Date now, HistoryChartSelection* selection, const QLocale& locale)
{
    using Section = HistoryTabModel::Section;
    HistoryTabModel m;
    const MacAlertEvent* event = focusedEvent(events, eventID);
    if (event) m.focusedEvent = *event;
    // Week bucketing applies only without a focused event, so the event view always plots
    // unbucketed points.
    const bool week = !event && range == HistoryRange::week;

    HistoryChartContext& c = m.context;
    // The event window runs 600 s on either side of the trigger, 20 minutes in all; otherwise the
    // day range covers now − 86400 to now.
    c.domain = event ? DateRange{event->triggeredAt - 600, event->triggeredAt + 600}
                     : DateRange{now - historyRangeDuration(range), now};
    const std::optional<double> bucket = week ? std::optional<double>(900) : std::nullopt;
    c.points = std::make_shared<const std::vector<HistoryRecord>>(history::points(records, c.domain, bucket));
    // The interval follows the bucket, so recordNear's reach becomes 810 s for weeks and 54 s
    // otherwise.
    c.interval = bucket.value_or(60);
    c.dateLabels = week;
    if (event) c.eventDate = event->triggeredAt;
    c.selection = selection;
    const bool hasPoints = !c.points->empty();

    if (event) m.sections.push_back(Section::focusedEvent);
    if (eventSaveFailed) m.sections.push_back(Section::saveFailedNotice);
    if (eventID && !event) m.sections.push_back(Section::expiredNotice);
    if (!event) {
        m.sections.push_back(Section::header);
        // With events, the event card sits right under the header; with none, it is pushed further
        // down, below the charts.
        if (!events.empty()) m.sections.push_back(Section::eventList);
    }
    if (hasPoints) {
        m.sections.push_back(Section::readingSummary);
        if (event) {
            // eventChart can return none; the reading summary still shows, but the event chart
            // section is left out.
            m.eventChart = history::eventChart(*event, c);
            if (m.eventChart) m.sections.push_back(Section::eventChart);
        }
        m.sections.push_back(Section::chartGrid);
        m.charts = history::trendCharts(event ? std::optional<AlertKind>(event->kind) : std::nullopt, c);
    } else {
        m.sections.push_back(Section::emptyState);
        // The empty state is 160 tall under a focused event and 300 otherwise.
        m.empty = event ? HistoryTabModel::EmptyState{L("这段时间暂无曲线"), L("上方仍可查看提醒触发时的读数。"), 160}
                        : HistoryTabModel::EmptyState{L("还没有历史数据"), L("霁岩运行一分钟后会出现第一条记录。"), 300};
    }
    if (!event) {
        if (events.empty()) m.sections.push_back(Section::eventList);
        if (hasPoints) m.sections.push_back(Section::clearButton);
    }

    if (!event) {
        m.showsEventOptions = !events.empty();
        // Events arrive newest first, so five events give three rows and two menu entries.
        for (size_t i = 0; i < events.size(); ++i) {
            const MacAlertEvent& e = events[i];
            HistoryTabModel::EventEntry entry{e.id, history::eventSymbol(e.kind), history::eventTitle(e.kind),
                                              platform::dateText(e.triggeredAt, platform::DateStyle::dateTime, locale),
                                              {}};
            entry.menuText = entry.title + QStringLiteral(" · ") + entry.dateText;
            (i < 3 ? m.eventRows : m.menuEvents).push_back(std::move(entry));
        }
    }
    return m;
}

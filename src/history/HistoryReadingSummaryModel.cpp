/*
 * Builds the summary line from the context: the pin state sets the symbol and the unpin button,
 * and the record from selectedRecord gives the time and the top app.
 */
#include "history/HistoryReadingSummaryModel.h"

#include "history/HistoryChartSelection.h"
#include "platform/DateText.h"
#include "platform/Text.h"

HistoryReadingSummaryModel historyReadingSummary(const HistoryChartContext& context, const QLocale& locale)
{
    HistoryReadingSummaryModel m;
    // A null selection counts as unpinned.
    const bool pinned = context.selection && context.selection->pinned().has_value();
    m.symbol = pinned ? QStringLiteral("pin") : QStringLiteral("clock");
    m.showsUnpin = pinned;
    if (const HistoryRecord* record = context.selectedRecord()) {
        m.timeText = platform::dateText(record->time, platform::DateStyle::monthDayTime, locale);
        if (record->topApp) m.topAppText = L("当时最占 CPU：") + *record->topApp;
    }
    return m;
}

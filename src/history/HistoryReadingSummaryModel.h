#pragma once

#include "history/HistoryChartContext.h"

#include <QLocale>
#include <QString>
#include <optional>

// The one-line summary above the charts: which moment is read, the app that used the most CPU
// then, and the unpin button while a moment is pinned.
struct HistoryReadingSummaryModel {
    QString symbol;                 // "pin" while pinned, else "clock"
    std::optional<QString> timeText;  // absent: "无数据" shows instead
    std::optional<QString> topAppText;  // outside text: plain text, elided in the middle
    bool showsUnpin = false;
    bool operator==(const HistoryReadingSummaryModel&) const = default;
};

HistoryReadingSummaryModel historyReadingSummary(const HistoryChartContext& context, const QLocale& locale = QLocale());

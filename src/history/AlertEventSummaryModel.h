#pragma once

#include "monitor/MacAlertEvent.h"

#include <QLocale>
#include <QString>
#include <array>
#include <optional>

namespace history {

// Title and symbol name of each alert kind, for the event card, rows and menu entries.
QString eventTitle(AlertKind kind);
QString eventSymbol(AlertKind kind);

// An extreme or threshold in the kind's unit: a percent with one decimal for cpu and storage, the
// level word for memory and thermal ("—" when not a whole number), "%.1f°C" for temperature.
QString eventValueText(AlertKind kind, double value);

// Whole seconds in hours, minutes and seconds, at most two units, without rounding up: "59秒",
// "1小时2分钟" (the locale's own short units outside Chinese); "—" for what no clock could measure.
QString durationText(double seconds, const QLocale& locale = QLocale());

// Everything the alert-event card shows, as texts.
struct AlertEventSummaryModel {
    struct Fact {
        QString label;
        QString value;
        bool emphasized = false;
        bool operator==(const Fact&) const = default;
    };
    struct Reading {
        QString label;
        QString value;  // "未读到" when the reading was not sampled
        bool operator==(const Reading&) const = default;
    };

    QString symbol;
    QString title;
    QString timeText;
    std::array<Fact, 3> facts;
    std::array<Reading, 6> readings;  // two rows of three
    std::optional<Reading> topApp;    // the process name is outside text: show it as plain text
    QString note;
};

AlertEventSummaryModel alertEventSummary(const MacAlertEvent& event, const QLocale& locale = QLocale());

}  // namespace history

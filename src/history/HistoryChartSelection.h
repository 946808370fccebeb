#pragma once

#include "platform/Date.h"

#include <QObject>
#include <optional>

// The one pointer state every chart of the history tab shares: what the pointer is over and the
// moment pinned by a click. Writes of an equal value are stored without a signal, so pointer moves
// that stay on one record redraw nothing.
class HistoryChartSelection : public QObject {
    Q_OBJECT
public:
    struct Hover {
        enum class Kind { sample, idle, gap };
        Kind kind = Kind::idle;
        Date date;  // the record's time; meaningful for `sample` only

        static Hover sample(Date d) { return {Kind::sample, d}; }
        static Hover idle() { return {Kind::idle, {}}; }
        static Hover gap() { return {Kind::gap, {}}; }

        bool operator==(const Hover& other) const
        {
            return kind == other.kind && (kind != Kind::sample || date == other.date);
        }
    };

    using QObject::QObject;

    Hover hover() const { return hover_; }
    void setHover(Hover value);
    std::optional<Date> pinned() const { return pinned_; }
    void setPinned(std::optional<Date> value);

    // The moment whose readings show: the hovered record, none over a gap, else the pin.
    std::optional<Date> selectedDate() const;

signals:
    void hoverChanged();
    void pinnedChanged();

private:
    Hover hover_;
    std::optional<Date> pinned_;
};

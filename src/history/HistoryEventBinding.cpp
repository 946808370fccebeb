/*
 * Implements the focused-event bindings: one forwards reads and writes to the monitor and relays
 * its change signal, the other keeps the id itself.
 */
#include "history/HistoryEventBinding.h"

#include "monitor/MacMonitor.h"

MonitorEventBinding::MonitorEventBinding(MacMonitor& monitor, QObject* parent)
    : HistoryEventBinding(parent), monitor_(monitor)
{
    connect(&monitor, &MacMonitor::changed, this, [this](quint64 fields) {
        // The signal carries a bit mask of changed fields; other fields' changes are ignored, so
        // the tab redraws only for the event id.
        if (fields & MacMonitor::Field::historyEventID) emit changed();
    });
}

std::optional<QUuid> MonitorEventBinding::value() const { return monitor_.historyEventID(); }

void MonitorEventBinding::setValue(std::optional<QUuid> id) { monitor_.setHistoryEventID(id); }

void StoredEventBinding::setValue(std::optional<QUuid> id)
{
    if (value_ == id) return;
    value_ = id;
    emit changed();
}

#pragma once

#include "monitor/HistoryRecord.h"
#include "monitor/MacAlertEvent.h"

#include <QUuid>
#include <vector>

namespace historytest {

// A minute record with the required fields only, at a Unix time.
inline HistoryRecord recordAtUnix(double unixSeconds, double cpu = 0.5)
{
    HistoryRecord r;
    r.time = Date::fromUnix(unixSeconds);
    r.cpu = cpu;
    r.memory = 0.4;
    return r;
}

// A minute with every optional reading present.
inline HistoryRecord recordWithEveryReading(Date t)
{
    HistoryRecord r;
    r.time = t;
    r.cpu = 0.5;
    r.memory = 0.5;
    r.pressureLevel = 1;
    r.temperature = 50;
    r.battery = 0.7;
    r.gpu = 0.2;
    r.power = 11;
    r.thermalLevel = 0;
    r.storageFreeFraction = 0.3;
    r.peakTemperature = 60;
    return r;
}

// `count` minute records from `start`, one a minute.
inline std::vector<HistoryRecord> minutes(Date start, int count)
{
    std::vector<HistoryRecord> out;
    for (int i = 0; i < count; ++i) {
        HistoryRecord r;
        r.time = start + 60.0 * i;
        r.cpu = 0.1 + 0.01 * i;
        r.memory = 0.5;
        out.push_back(r);
    }
    return out;
}

inline MacAlertEvent event(AlertKind kind, Date at, int n = 1)
{
    MacAlertEvent e;
    e.id = QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
    e.kind = kind;
    e.triggeredAt = at;
    e.observedDuration = 75;
    e.extreme = 0.973;
    e.threshold = 0.9;
    return e;
}

}  // namespace historytest

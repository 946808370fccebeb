#pragma once

// Stand-in for the health check's report: it carries the date, the name and the system version so
// the monitor's side can be built and tested; the health check replaces this file with the scored
// items.

#include "monitor/HealthInput.h"
#include "platform/Date.h"

#include <QString>
#include <vector>

struct HealthItem {
    bool operator==(const HealthItem&) const = default;
};

struct HealthReport {
    Date date;
    QString deviceName;
    QString systemVersion;
    std::vector<HealthItem> items;

    static HealthReport build(const HealthInput& input, Date date);

    bool operator==(const HealthReport&) const = default;
};

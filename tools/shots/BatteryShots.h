#pragma once

#include <QString>

// Pictures of the battery-log tab in each of its states, and the pages of a sample report.
bool saveBatteryShots(const QString& out);

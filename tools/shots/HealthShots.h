#pragma once

#include <QString>

class MacMonitor;

// The health check: the banner, the checking view, the result and the share card.
bool saveHealthShots(const QString& out, MacMonitor& monitor);

#pragma once

#include <QString>

// speedtest-idle/running/done/failed/baseline.png: the speed-test tab against loopback servers.
bool saveSpeedTestShots(const QString& out);

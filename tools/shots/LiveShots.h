#pragma once

#include <QString>

// live-gpu.png, live-nogpu.png, live-fresh.png and the panel's temperature row.
bool saveLiveShots(const QString& out);

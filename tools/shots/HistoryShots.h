#pragma once

#include <QString>

// history-*.png: the history tab over a made-up week, in range mode and focused on events.
bool saveHistoryShots(const QString& out);

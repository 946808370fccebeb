#pragma once

#include <QString>

// Pictures of the listening tab in each of its states, its chart with and without a chosen day, the
// guide sheet and the emblem through its cycle.
bool saveListeningShots(const QString& out);

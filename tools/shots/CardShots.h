#pragma once

#include <QString>

// disk-card.png, disk-card-no-smart.png, hardware-card.png and process-card.png.
bool saveCardShots(const QString& out);
// The same cards over this machine's own readings after `seconds` of sampling (real-*.png).
bool saveRealCardShots(const QString& out, int seconds);

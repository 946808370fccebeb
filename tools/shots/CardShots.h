#pragma once

#include <QString>

// disk-card.png, disk-card-no-smart.png, hardware-card.png and process-card.png.
bool saveCardShots(const QString& out);

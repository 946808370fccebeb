#pragma once

#include <QString>

// update-sheet-available.png and update-sheet-failed.png.
bool saveUpdateShots(const QString& out);

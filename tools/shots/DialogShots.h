#pragma once

#include <QString>

// confirm-*.png: each confirmation and alert opened through the view that asks it (the metered network's is
// drawn with the speed test); file-dialog.png: the picture save dialog in Chinese.
bool saveDialogShots(const QString& out);

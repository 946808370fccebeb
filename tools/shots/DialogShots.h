#pragma once

#include <QString>

// confirm-*.png: every confirmation and alert; file-dialog.png: Qt's save dialog in Chinese.
bool saveDialogShots(const QString& out);

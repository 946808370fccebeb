#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

// Writes one of the tool's files whole or not at all (a full disk leaves nothing behind) and says which:
// "wrote PATH" on standard output, or "kestrova-shots: cannot write PATH: why." on standard error.
bool writeShotFile(const QString& path, const QByteArray& bytes);
// The same for a picture, as PNG.
bool writeShot(const QImage& image, const QString& path);
inline bool writeShot(const QPixmap& pixmap, const QString& path) { return writeShot(pixmap.toImage(), path); }

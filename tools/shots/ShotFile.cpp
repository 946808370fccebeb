/*
 * Encodes a picture to PNG in memory and hands the bytes to writeShotFile, which writes them with
 * platform::writeChosenFileAtomically and prints the path, or complains with the reason and
 * returns false.
 */
#include "ShotFile.h"

#include "ToolArguments.h"
#include "platform/Xdg.h"

#include <QBuffer>
#include <QImageWriter>
#include <cerrno>
#include <cstdio>

bool writeShotFile(const QString& path, const QByteArray& bytes)
{
    if (!platform::writeChosenFileAtomically(path, bytes)) {
        toolargs::complain("cannot write " + path.toStdString() + ": " + platform::writeErrorText(errno));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

bool writeShot(const QImage& image, const QString& path)
{
    QByteArray png;
    QBuffer buffer(&png);
    // A null image, a buffer that will not open or a failed encode stops here, before any file is
    // written.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !QImageWriter(&buffer, "png").write(image)) {
        toolargs::complain("cannot draw " + path.toStdString());
        return false;
    }
    return writeShotFile(path, png);
}

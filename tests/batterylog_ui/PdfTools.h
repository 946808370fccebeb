#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "TestEnvironment.h"

#include <QFile>

// Runs one of poppler's tools on the given PDF bytes and returns its standard output.
inline QString popplerOutput(const QString& tool, const QByteArray& pdf, QStringList arguments = {})
{
    static int serial = 0;
    const QString path = testenv::scratchDir() + QStringLiteral("/poppler-%1.pdf").arg(++serial);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return {};
    file.close();
    QProcess process;
    arguments << path;
    if (tool == QLatin1String("pdftotext")) arguments << QStringLiteral("-");
    process.start(tool, arguments);
    if (!process.waitForFinished(30000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

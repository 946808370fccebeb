#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "TestEnvironment.h"

#include <QFile>
#include <QRectF>
#include <QRegularExpression>

#include <vector>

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

// One word as poppler places it: its page (from 0), its text and its box in points from the page's
// top left.
struct PdfWord {
    int page = 0;
    QString text;
    QRectF box;
};

inline std::vector<PdfWord> pdfWords(const QByteArray& pdf)
{
    std::vector<PdfWord> words;
    const QString html = popplerOutput(QStringLiteral("pdftotext"), pdf, {QStringLiteral("-bbox")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const QStringList pages = html.split(QStringLiteral("<page "));
    for (qsizetype page = 1; page < pages.size(); ++page)
        for (auto it = word.globalMatch(pages[page]); it.hasNext();) {
            const auto m = it.next();
            const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
            const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
            words.push_back({int(page - 1), m.captured(5), QRectF(topLeft, bottomRight)});
        }
    return words;
}

#include "ui/kit/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace ui {

QStringList wrappedLines(const QString& text, const QFont& font, double width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || maxLines <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        if (lines.size() == maxLines - 1) {
            // The last line allowed holds the rest, cut to the width.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

double linesHeight(const QFont& font, int lineCount)
{
    if (lineCount <= 0) return 0;
    const QFontMetricsF fm(font);
    return std::ceil(fm.height() * lineCount + fm.leading() * (lineCount - 1));
}

double drawLines(QPainter& p, const QRectF& rect, const QStringList& lines, const QFont& font)
{
    const QFontMetricsF fm(font);
    p.setFont(font);
    double y = rect.top();
    for (const QString& line : lines) {
        p.drawText(QPointF(rect.left(), y + fm.ascent()), line);
        y += fm.height() + fm.leading();
    }
    return linesHeight(font, int(lines.size()));
}

}  // namespace ui

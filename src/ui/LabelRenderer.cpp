#include "ui/LabelRenderer.h"

#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace ui {

namespace {

int symbolSize(const QFont& font) { return int(std::lround(QFontMetricsF(font).height() * 0.85)); }

}  // namespace

QSize labelSize(const std::vector<LabelRun>& runs, const QFont& font)
{
    QFontMetricsF fm(font);
    qreal width = 0;
    for (const LabelRun& run : runs)
        width += run.symbol.isEmpty() ? fm.horizontalAdvance(run.text) : symbolSize(font);
    return QSize(int(std::ceil(width)), int(std::ceil(fm.height())));
}

void paintLabel(QPainter& painter, const QRect& rect, const std::vector<LabelRun>& runs, const QFont& font,
                const QColor& color)
{
    QFontMetricsF fm(font);
    const QSize size = labelSize(runs, font);
    qreal x = rect.x() + (rect.width() - size.width()) / 2.0;
    const qreal baseline = rect.y() + (rect.height() - fm.height()) / 2.0 + fm.ascent();
    const int sym = symbolSize(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    for (const LabelRun& run : runs) {
        if (run.symbol.isEmpty()) {
            painter.drawText(QPointF(x, baseline), run.text);
            x += fm.horizontalAdvance(run.text);
        } else {
            const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
            QPixmap pm = symbolPixmap(run.symbol, sym, color, dpr);
            painter.drawPixmap(QPointF(x, rect.y() + (rect.height() - sym) / 2.0), pm);
            x += sym;
        }
    }
    painter.restore();
}

QImage renderLabel(const std::vector<LabelRun>& runs, const QFont& font, const QColor& color, qreal dpr)
{
    const QSize size = labelSize(runs, font) + QSize(12, 8);
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintLabel(p, QRect(QPoint(0, 0), size), runs, font, color);
    return image;
}

}  // namespace ui

#include "ui/LabelRenderer.h"

#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace ui {

namespace {

int symbolSize(const QFont& font) { return int(std::lround(QFontMetricsF(font).height() * 0.85)); }

qreal runsWidth(const std::vector<LabelRun>& runs, const QFont& font)
{
    QFontMetricsF fm(font);
    qreal width = 0;
    for (const LabelRun& run : runs) width += run.symbol.isEmpty() ? fm.horizontalAdvance(run.text) : symbolSize(font);
    return width;
}

// Draws the runs from `x` on.
void paintRuns(QPainter& painter, qreal x, const QRect& rect, const std::vector<LabelRun>& runs, const QFont& font,
                const QColor& color)
{
    QFontMetricsF fm(font);
    const qreal baseline = rect.y() + (rect.height() - fm.height()) / 2.0 + fm.ascent();
    const int sym = symbolSize(font);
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
}

}  // namespace

QSize labelSize(const std::vector<LabelRun>& runs, const QFont& font)
{
    return QSize(int(std::ceil(runsWidth(runs, font))), int(std::ceil(QFontMetricsF(font).height())));
}

std::vector<std::vector<LabelRun>> labelItems(const std::vector<LabelRun>& runs)
{
    std::vector<std::vector<LabelRun>> items(1);
    for (const LabelRun& run : runs) {
        if (!run.symbol.isEmpty()) {
            items.back().push_back(run);
            continue;
        }
        const QStringList pieces = run.text.split(kMenuBarItemSeparator);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) items.emplace_back();
            if (!pieces[i].isEmpty()) items.back().push_back(LabelRun{QString(), pieces[i]});
        }
    }
    if (items.back().empty()) items.pop_back();
    return items;
}

LabelSlots labelSlots(const std::vector<LabelRun>& runs, const std::vector<LabelRun>& guide, const QFont& font)
{
    const auto items = labelItems(runs);
    const auto widest = labelItems(guide);
    const qreal gap = QFontMetricsF(font).horizontalAdvance(kMenuBarItemSeparator);
    LabelSlots places;
    qreal x = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) x += gap;
        places.left.push_back(x);
        qreal width = runsWidth(items[i], font);
        // Without a matching guide item (none given, or it lists other items) the item takes its own width.
        if (widest.size() == items.size()) width = std::max(width, runsWidth(widest[i], font));
        x += width;
    }
    places.width = x;
    return places;
}

void paintLabelInSlots(QPainter& painter, const QRect& rect, const std::vector<LabelRun>& runs, const LabelSlots& places,
                       const QFont& font, const QColor& color)
{
    const auto items = labelItems(runs);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    for (size_t i = 0; i < items.size() && i < places.left.size(); ++i)
        paintRuns(painter, rect.x() + places.left[i], rect, items[i], font, color);
    painter.restore();
}

}  // namespace ui

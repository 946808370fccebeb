/*
 * Measures and paints one health item as a row. The row has a tinted tile with a symbol, a title
 * with at most two value lines, and a badge at the right edge. The badge is either a value text,
 * or a score with a word under it. Measuring and painting share the same helpers, so the height
 * from healthItemRowHeight matches what paintHealthItemRow draws. The free functions work with any
 * painter; HealthItemRow wraps them as a height-for-width widget.
 */
#include "ui/health/HealthItemRow.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/kit/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double tileSize = 32;
constexpr double spacing = 12;
constexpr double minimumGap = 8;

QFont titleFont() { return textFont(TextStyle::subheadline, QFont::DemiBold); }
QFont valueFont() { return textFont(TextStyle::caption); }
QFont scoreFont() { return textFont(TextStyle::headline, QFont::Bold); }
QFont wordFont() { return textFont(TextStyle::caption2, QFont::DemiBold); }

// A row without a score text shows only the badge text in the value font. Otherwise the badge is
// as wide as the wider of the score and the word.
double badgeWidth(const HealthItemRowModel& row)
{
    if (row.scoreText.isEmpty()) return QFontMetricsF(valueFont()).horizontalAdvance(row.badgeText);
    return std::max(QFontMetricsF(scoreFont()).horizontalAdvance(row.scoreText),
                    QFontMetricsF(wordFont()).horizontalAdvance(row.badgeText));
}

double badgeHeight(const HealthItemRowModel& row)
{
    if (row.scoreText.isEmpty()) return linesHeight(valueFont(), 1);
    // Score line, a 2-px gap, then the word line.
    return linesHeight(scoreFont(), 1) + 2 + linesHeight(wordFont(), 1);
}

double textWidth(const HealthItemRowModel& row, double width)
{
    // Row width minus the 32-px tile, the 12-px spacing, an 8-px gap and the badge. A 360-px row
    // with a 40-px badge leaves 268, and the result is never under 20.
    return std::max(20.0, width - tileSize - spacing - minimumGap - badgeWidth(row));
}

QStringList valueLines(const HealthItemRowModel& row, double width)
{
    return wrappedLines(row.value, valueFont(), textWidth(row, width), 2);
}

double textHeight(const HealthItemRowModel& row, double width)
{
    return linesHeight(titleFont(), 1) + 2 + linesHeight(valueFont(), int(valueLines(row, width).size()));
}

}  // namespace

double healthItemRowHeight(const HealthItemRowModel& row, double width)
{
    // Rounded up to whole pixels, so the int conversion in heightForWidth loses nothing.
    return std::ceil(std::max({tileSize, textHeight(row, width), badgeHeight(row)}));
}

void paintHealthItemRow(QPainter& p, const QRectF& rect, const HealthItemRowModel& row)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double midY = rect.center().y();

    const QRectF tile(rect.left(), midY - tileSize / 2, tileSize, tileSize);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 8, 8);
    p.fillPath(tilePath, colors::withAlpha(row.tint, 0.15));
    const int symbolSize = textPixelSize(TextStyle::body);
    // Painters without a device draw at ratio 1.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawPixmap(QPointF(tile.center().x() - symbolSize / 2.0, tile.center().y() - symbolSize / 2.0),
                 symbolPixmap(row.symbol, symbolSize, row.tint, dpr));

    const double textLeft = tile.right() + spacing;
    const double width = textWidth(row, rect.width());
    const QStringList lines = valueLines(row, rect.width());
    // The title and value block is centred on the row's midline, the same way the tile is.
    double y = midY - textHeight(row, rect.width()) / 2;
    p.setPen(colors::primaryText);
    y += drawLines(p, QRectF(textLeft, y, width, rect.height()), {row.title}, titleFont()) + 2;
    p.setPen(colors::secondaryText);
    drawLines(p, QRectF(textLeft, y, width, rect.height()), lines, valueFont());

    const double badgeRight = rect.right();
    double by = midY - badgeHeight(row) / 2;
    if (row.scoreText.isEmpty()) {
        p.setPen(colors::secondaryText);
        p.setFont(valueFont());
        // The badge is right-aligned over the whole rect. It cannot overlap the text because
        // textWidth has already kept room for the badge and the gap.
        p.drawText(QRectF(rect.left(), by, badgeRight - rect.left(), linesHeight(valueFont(), 1)),
                   Qt::AlignRight | Qt::AlignVCenter, row.badgeText);
    } else {
        const double scoreH = linesHeight(scoreFont(), 1);
        p.setPen(colors::primaryText);
        p.setFont(scoreFont());
        p.drawText(QRectF(rect.left(), by, badgeRight - rect.left(), scoreH), Qt::AlignRight | Qt::AlignVCenter,
                   row.scoreText);
        by += scoreH + 2;
        p.setPen(row.badgeColor);
        p.setFont(wordFont());
        p.drawText(QRectF(rect.left(), by, badgeRight - rect.left(), linesHeight(wordFont(), 1)),
                   Qt::AlignRight | Qt::AlignVCenter, row.badgeText);
    }
    p.restore();
}

HealthItemRow::HealthItemRow(const HealthItem& item, QWidget* parent)
    : QWidget(parent), model_(healthItemRowModel(item))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(model_.title);
}

// Width is passed straight through, so the row's height depends only on the model and this width.
int HealthItemRow::heightForWidth(int width) const { return int(healthItemRowHeight(model_, width)); }

QSize HealthItemRow::sizeHint() const { return QSize(360, heightForWidth(360)); }

QSize HealthItemRow::minimumSizeHint() const { return QSize(200, heightForWidth(200)); }

void HealthItemRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintHealthItemRow(p, QRectF(rect()), model_);
}

}  // namespace ui

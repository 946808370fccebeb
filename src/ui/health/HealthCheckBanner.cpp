/*
 * Draws a full-width button by hand as a card. The card has a rounded plate with a green gradient,
 * a green tile with a stethoscope, a title over a caption line, and a chevron at the right edge.
 * Its height depends on its width. secondLine settles the caption's font and lines for a given
 * width, and both heightForWidth and paintEvent call it, so layout and painting agree. textWidth
 * gives the room left for text after the insets, the tile, two gaps and the chevron.
 */
#include "ui/health/HealthCheckBanner.h"

#include "platform/Text.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/kit/WrappedText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace ui {

namespace {

constexpr int inset = 14;
constexpr int tileSize = 46;
constexpr int spacing = 14;

QString lineText() { return L("5 项指标一次查完，还能生成分享图"); }
int chevronSize() { return textPixelSize(TextStyle::body); }

}  // namespace

HealthCheckBanner::HealthCheckBanner(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("healthCheckBanner"));
    setText(L("一键体检"));
    setAccessibleName(L("一键体检"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double HealthCheckBanner::textWidth(int width) const
{
    // For example, at width 480 this gives 480 − 28 − 46 − 28 = 378, minus the chevron size. The
    // floor of 40 keeps a very narrow banner measurable.
    return std::max(40.0, double(width - 2 * inset - tileSize - spacing - spacing - chevronSize()));
}

HealthCheckBanner::Line HealthCheckBanner::secondLine(int width) const
{
    const double available = textWidth(width);
    QFont f = textFont(TextStyle::caption);
    // With accessibility text sizes the caption keeps its full size and wraps to at most three
    // lines instead of shrinking.
    if (accessibilityTextSize()) return {f, wrappedLines(lineText(), f, available, 3)};
    // The font may be sized in pixels or in points, and the shrinking below keeps whichever unit
    // it came with.
    const double full = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
    // Tries 100 %, 95 %, 90 %, 85 % and 80 % of the size and keeps the first that fits. For
    // example, 12 px gives 12, 11, 11, 10, 10 after rounding. If none fits, the 80 % font stays
    // and the text is limited to one line.
    for (int step = 0; step <= 4; ++step) {
        const double size = full * (1.0 - 0.05 * step);
        if (f.pixelSize() > 0)
            f.setPixelSize(int(std::lround(size)));
        else
            f.setPointSizeF(size);
        if (QFontMetricsF(f).horizontalAdvance(lineText()) <= available) break;
    }
    return {f, wrappedLines(lineText(), f, available, 1)};
}

int HealthCheckBanner::heightForWidth(int width) const
{
    const Line line = secondLine(width);
    // The text block is one title line, a 2-px gap, and the caption's lines.
    const double text = linesHeight(textFont(TextStyle::headline), 1) + 2 + linesHeight(line.font, int(line.lines.size()));
    // The taller of the 46-px tile and the text block, plus 14 px above and below. A 38-px text
    // block gives 46 + 28 = 74.
    return int(std::ceil(std::max<double>(tileSize, text))) + 2 * inset;
}

// Both hints measure height at their own width (480 here, 240 below) through heightForWidth.
QSize HealthCheckBanner::sizeHint() const { return QSize(480, heightForWidth(480)); }

QSize HealthCheckBanner::minimumSizeHint() const { return QSize(240, heightForWidth(240)); }

void HealthCheckBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 20, 20);
    QLinearGradient gradient(r.topLeft(), r.topRight());
    gradient.setColorAt(0, colors::withAlpha(color(Palette::green), 0.22));
    gradient.setColorAt(1, QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    // The translucent green lies over the window's black.
    p.fillPath(shape, Qt::black);
    p.fillPath(shape, gradient);
    QPainterPath border;
    border.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 19.5, 19.5);
    // The border gets stronger with state: alpha 0.6 while pressed, 0.5 with focus, 0.3 otherwise.
    // It is inset by half a pixel so the 1-px line lands on whole pixels.
    p.setPen(QPen(color(Palette::green, isDown() ? 0.6 : hasFocus() ? 0.5 : 0.3), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(border);

    const double midY = r.center().y();
    // The tile sits at the left inset, centred on the card's vertical midline.
    const QRectF tile(inset, midY - tileSize / 2.0, tileSize, tileSize);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 12, 12);
    p.fillPath(tilePath, color(Palette::green));
    const int symbol = 24;
    p.drawPixmap(QPointF(tile.center().x() - symbol / 2.0, tile.center().y() - symbol / 2.0),
                 symbolPixmap(QStringLiteral("stethoscope"), symbol, Qt::black, devicePixelRatioF()));

    const Line line = secondLine(width());
    const QFont title = textFont(TextStyle::headline);
    const double textHeight = linesHeight(title, 1) + 2 + linesHeight(line.font, int(line.lines.size()));
    const double left = tile.right() + spacing;
    const double available = textWidth(width());
    // The block is centred on the midline, using the same height formula as heightForWidth.
    double y = midY - textHeight / 2;
    p.setPen(colors::primaryText);
    // drawLines' returned height plus the 2-px gap moves y down to the caption.
    y += drawLines(p, QRectF(left, y, available, textHeight), {text()}, title) + 2;
    p.setPen(colors::secondaryText);
    drawLines(p, QRectF(left, y, available, textHeight), line.lines, line.font);

    const int chevron = chevronSize();
    // The chevron is centred vertically and sits one inset in from the right edge.
    p.drawPixmap(QPointF(r.right() - inset - chevron, midY - chevron / 2.0),
                 symbolPixmap(QStringLiteral("chevron.right"), chevron, colors::tertiaryText, devicePixelRatioF()));
}

}  // namespace ui

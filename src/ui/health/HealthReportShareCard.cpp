/*
 * Measures and paints the dark share card of a health report: a header with title, device and
 * date, the score ring beside the verdict and summary, the item rows on a rounded panel, and a
 * one-line footer. layOut wraps and measures every text-dependent part once into a CardLayout.
 * healthShareCardSize and paintHealthShareCard each call it, so the reported height and the
 * painted positions come from the same numbers. renderHealthShareCard makes an image of that size
 * at a pixel scale and paints the card into it, returning a null image when any step fails.
 */
#include "ui/health/HealthReportShareCard.h"

#include "platform/DateText.h"
#include "platform/FreedMemory.h"
#include "platform/Text.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/health/HealthItemRow.h"
#include "ui/health/HealthScoreRing.h"
#include "ui/health/HealthViewModels.h"
#include "ui/kit/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace ui {

namespace {

constexpr double padding = 24;
constexpr double blockSpacing = 18;
constexpr double ringSize = 120;
constexpr double itemsInset = 14;
constexpr double rowSpacing = 12;
// With the 390-point card and 24-point padding on each side, every block is 342 points wide.
constexpr double contentWidth = healthShareCardWidth - 2 * padding;

const QColor cardBackground = QColor::fromRgbF(0.06f, 0.06f, 0.06f);

QFont headingFont() { return textFont(TextStyle::title3, QFont::Bold); }
QFont captionFont() { return textFont(TextStyle::caption); }
QFont verdictFont() { return textFont(TextStyle::title2, QFont::Bold); }
QFont summaryFont() { return textFont(TextStyle::subheadline); }
QFont brandFont() { return textFont(TextStyle::caption, QFont::DemiBold); }

// Everything whose place depends on the text, measured once for both sizing and painting.
struct CardLayout {
    QString date;
    double dateWidth = 0;
    QStringList deviceLines;
    double headerHeight = 0;
    QStringList summaryLines;
    double scoreTextHeight = 0;
    double scoreHeight = 0;
    std::vector<HealthItemRowModel> rows;
    std::vector<double> rowHeights;
    double itemsHeight = 0;
    double footerHeight = 0;
    double height = 0;
};

// Each gap added here (2 under the title, 6 under the verdict, 18 between blocks) is added again
// while painting, so the two must change together.
CardLayout layOut(const HealthReport& report)
{
    CardLayout l;
    l.date = platform::dateText(report.date, platform::DateStyle::date);
    l.dateWidth = std::ceil(QFontMetricsF(captionFont()).horizontalAdvance(l.date));
    // Leaves 8 points between the device text and the right-aligned date, and wraps the device
    // text to at most three lines.
    const double leftWidth = contentWidth - l.dateWidth - 8;
    l.deviceLines = wrappedLines(report.deviceName + QStringLiteral(" · ") + report.systemVersion, captionFont(),
                                 leftWidth, 3);
    // The date is a single caption line on the right, so the header is only as tall as the taller
    // of the left text stack and that line.
    l.headerHeight = std::max(linesHeight(headingFont(), 1) + 2 + linesHeight(captionFont(), int(l.deviceLines.size())),
                              linesHeight(captionFont(), 1));

    // The verdict and summary sit beside the ring with a 20-point gap: 342 − 120 − 20 = 202 points
    // for the text.
    const double textWidth = contentWidth - ringSize - 20;
    l.summaryLines = wrappedLines(healthSummaryLine(report), summaryFont(), textWidth, 3);
    l.scoreTextHeight = linesHeight(verdictFont(), 1) + 6 + linesHeight(summaryFont(), int(l.summaryLines.size()));
    // The score block is at least as tall as the ring, and the shorter of ring and text is centred
    // in it while painting.
    l.scoreHeight = std::max(ringSize, l.scoreTextHeight);

    const double rowWidth = contentWidth - 2 * itemsInset;
    l.itemsHeight = 2 * itemsInset;
    for (const HealthItem& item : report.items) {
        l.rows.push_back(healthItemRowModel(item));
        l.rowHeights.push_back(healthItemRowHeight(l.rows.back(), rowWidth));
        l.itemsHeight += l.rowHeights.back();
    }
    // Spacing goes only between rows, so three rows of heights 40, 40 and 52 give 28 + 132 + 24 =
    // 184. With zero or one row there is no gap.
    if (l.rows.size() > 1) l.itemsHeight += rowSpacing * double(l.rows.size() - 1);

    l.footerHeight = linesHeight(captionFont(), 1);
    // Two paddings and three block gaps between the four blocks. The ceil keeps the int cast in
    // healthShareCardSize from cutting off a fractional last row.
    l.height = std::ceil(2 * padding + l.headerHeight + l.scoreHeight + l.itemsHeight + l.footerHeight + 3 * blockSpacing);
    return l;
}

}  // namespace

QSize healthShareCardSize(const HealthReport& report)
{
    return QSize(healthShareCardWidth, int(layOut(report).height));
}

void paintHealthShareCard(QPainter& p, const HealthReport& report)
{
    // Measuring again here rather than taking sizes from the caller keeps the painting tied to the
    // same wrapping as healthShareCardSize.
    const CardLayout l = layOut(report);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(0, 0, healthShareCardWidth, l.height), cardBackground);

    const double left = padding;
    double y = padding;

    // Header: title and device on the leading side, the date on the trailing side.
    const double headerTextHeight =
        linesHeight(headingFont(), 1) + 2 + linesHeight(captionFont(), int(l.deviceLines.size()));
    // Centres the title and device stack vertically when the header is taller than it.
    double ty = y + (l.headerHeight - headerTextHeight) / 2;
    p.setPen(Qt::white);
    // ty moves down by what drawLines returns plus the 2-point gap that layOut also counted.
    ty += drawLines(p, QRectF(left, ty, contentWidth, l.headerHeight), {L("设备体检报告")}, headingFont()) + 2;
    p.setPen(colors::secondaryText);
    drawLines(p, QRectF(left, ty, contentWidth, l.headerHeight), l.deviceLines, captionFont());
    p.setFont(captionFont());
    // The date uses the whole header rect, right-aligned and vertically centred, so it lands in
    // the width that layOut kept free for it.
    p.drawText(QRectF(left, y, contentWidth, l.headerHeight), Qt::AlignRight | Qt::AlignVCenter, l.date);
    y += l.headerHeight + blockSpacing;

    // Score: the ring, then the verdict over the summary.
    const int overall = report.overallScore();
    // The ring is centred vertically in the score block, which matters when the summary text is
    // taller than the ring.
    paintHealthScoreRing(p, QRectF(left, y + (l.scoreHeight - ringSize) / 2, ringSize, ringSize), overall,
                         healthRingFraction(overall));
    const double textLeft = left + ringSize + 20;
    double sy = y + (l.scoreHeight - l.scoreTextHeight) / 2;
    p.setPen(healthScoreColor(overall));
    sy += drawLines(p, QRectF(textLeft, sy, contentWidth, l.scoreHeight), {report.verdict()}, verdictFont()) + 6;
    p.setPen(colors::secondaryText);
    drawLines(p, QRectF(textLeft, sy, contentWidth, l.scoreHeight), l.summaryLines, summaryFont());
    y += l.scoreHeight + blockSpacing;

    // Items on their own rounded panel.
    QPainterPath panel;
    // Both the panel's height and its 16-point rounded corners come from layOut's itemsHeight,
    // which already holds the insets and row gaps.
    panel.addRoundedRect(QRectF(left, y, contentWidth, l.itemsHeight), 16, 16);
    p.fillPath(panel, colors::white(0.06));
    double ry = y + itemsInset;
    for (size_t i = 0; i < l.rows.size(); ++i) {
        paintHealthItemRow(p, QRectF(left + itemsInset, ry, contentWidth - 2 * itemsInset, l.rowHeights[i]), l.rows[i]);
        ry += l.rowHeights[i] + rowSpacing;
    }
    y += l.itemsHeight + blockSpacing;

    // Footer.
    const int symbolSize = textPixelSize(TextStyle::caption);
    // The symbol pixmap takes the painter device's pixel ratio so it stays sharp on a scaled
    // image. It falls back to 1.0 when the painter has no device.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawPixmap(QPointF(left, y + (l.footerHeight - symbolSize) / 2),
                 symbolPixmap(QStringLiteral("circle.dashed"), symbolSize, color(Palette::green), dpr));
    double x = left + symbolSize + 6;
    const QFontMetricsF bm(brandFont());
    p.setPen(Qt::white);
    p.setFont(brandFont());
    // Both footer texts are placed on the caption font's ascent, so they share one baseline even
    // though the brand text uses a DemiBold font.
    p.drawText(QPointF(x, y + QFontMetricsF(captionFont()).ascent()), L("霁岩"));
    x += bm.horizontalAdvance(L("霁岩")) + 6;
    p.setPen(colors::secondaryText);
    p.setFont(captionFont());
    p.drawText(QPointF(x, y + QFontMetricsF(captionFont()).ascent()), L("· 数据只在本机计算"));
    p.restore();
}

QImage renderHealthShareCard(const HealthReport& report, double scale)
{
    const QSize size = healthShareCardSize(report);
    // An empty size, or a scale that is zero, negative or NaN, gives a null image. The negated
    // comparison is what also rejects NaN.
    if (size.isEmpty() || !(scale > 0)) return {};
    // At the default scale of 3, the 390-point card becomes 1170 pixels wide.
    QImage image(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // Setting the pixel ratio lets paintHealthShareCard work in points while the image holds the
    // scaled pixels.
    image.setDevicePixelRatio(scale);
    // A new QImage's pixels are not initialised, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (!p.isActive()) return {};
    paintHealthShareCard(p, report);
    p.end();
    platform::returnFreedMemorySoon();
    return image;
}

}  // namespace ui

#include "ui/kit/ChartKit.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace ui::chart {

double PlotMapping::x(double v) const
{
    const double span = xHigh - xLow;
    if (!(std::abs(span) > 0)) return plot.left();
    return plot.left() + plot.width() * (v - xLow) / span;
}

double PlotMapping::y(double v) const
{
    const double span = yHigh - yLow;
    if (!(std::abs(span) > 0)) return plot.bottom();
    return plot.bottom() - plot.height() * (v - yLow) / span;
}

double PlotMapping::xValue(double px) const
{
    if (!(plot.width() > 0)) return xLow;
    return xLow + (px - plot.left()) / plot.width() * (xHigh - xLow);
}

double PlotMapping::yValue(double py) const
{
    if (!(plot.height() > 0)) return yLow;
    return yLow + (plot.bottom() - py) / plot.height() * (yHigh - yLow);
}

QPen strokePen(const Stroke& s)
{
    QPen pen(s.color, s.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    if (s.dashed() && s.width > 0) pen.setDashPattern({s.dashOn / s.width, s.dashOff / s.width});
    return pen;
}

namespace {

// A hairline along x or y as a one-pixel band whose opacity stands for its width: the same pixels
// as an antialiased stroke, without the stroker.
bool fillHairline(QPainter& p, const QLineF& line, const Stroke& s)
{
    if (s.width >= 1 || (line.x1() != line.x2() && line.y1() != line.y2()) || !p.transform().isTranslating()) return false;
    QColor c = s.color;
    c.setAlphaF(float(c.alphaF() * s.width));
    if (line.y1() == line.y2()) {
        const double y = std::floor(line.y1() + p.transform().dy()) - p.transform().dy();
        p.fillRect(QRectF(std::min(line.x1(), line.x2()), y, std::abs(line.dx()), 1), c);
    } else {
        const double x = std::floor(line.x1() + p.transform().dx()) - p.transform().dx();
        p.fillRect(QRectF(x, std::min(line.y1(), line.y2()), 1, std::abs(line.dy())), c);
    }
    return true;
}

}  // namespace

void drawLine(QPainter& p, const QLineF& line, const Stroke& s)
{
    if (!s.dashed() && fillHairline(p, line, s)) return;
    if (!s.dashed() || s.width >= 1) {
        p.setPen(strokePen(s));
        p.drawLine(line);
        return;
    }
    QPen pen(s.color, s.width, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    const double length = line.length();
    if (!(length > 0)) return;
    const QPointF unit = (line.p2() - line.p1()) / length;
    std::vector<QLineF> dashes;
    dashes.reserve(size_t(length / (s.dashOn + s.dashOff)) + 1);
    for (double t = 0; t < length; t += s.dashOn + s.dashOff)
        dashes.emplace_back(line.p1() + unit * t, line.p1() + unit * std::min(length, t + s.dashOn));
    Stroke solid = s;
    solid.dashOn = solid.dashOff = 0;
    bool filled = true;
    for (const QLineF& d : dashes) filled = filled && fillHairline(p, d, solid);
    if (!filled) p.drawLines(dashes.data(), int(dashes.size()));
}

void drawHorizontalLines(QPainter& p, const QRectF& plot, const std::vector<double>& ys, const Stroke& s)
{
    for (double y : ys) drawLine(p, QLineF(plot.left(), y, plot.right(), y), s);
}

void drawVerticalLines(QPainter& p, const QRectF& plot, const std::vector<double>& xs, const Stroke& s)
{
    for (double x : xs) drawLine(p, QLineF(x, plot.top(), x, plot.bottom()), s);
}

void drawPolyline(QPainter& p, const QPolygonF& points, const Stroke& s)
{
    if (points.isEmpty()) return;
    p.setPen(strokePen(s));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points);
}

QPolygonF stepPoints(const QPolygonF& points)
{
    QPolygonF out;
    out.reserve(points.size() * 2);
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0) out << QPointF(points[i].x(), points[i - 1].y());
        out << points[i];
    }
    return out;
}

QPolygonF areaPolygon(const QPolygonF& line, double baselineY)
{
    QPolygonF area = line;
    if (line.isEmpty()) return area;
    area << QPointF(line.last().x(), baselineY) << QPointF(line.first().x(), baselineY);
    return area;
}

void fillArea(QPainter& p, const QPolygonF& line, double baselineY, const QColor& tint, double topAlpha, double bottomAlpha,
              double gradientTop, double gradientBottom)
{
    if (line.size() < 2) return;
    const double middle = (line.first().x() + line.last().x()) / 2;
    QLinearGradient gradient(QPointF(middle, gradientTop), QPointF(middle, gradientBottom));
    QColor top = tint, bottom = tint;
    top.setAlphaF(float(topAlpha));
    bottom.setAlphaF(float(bottomAlpha));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPolygon(areaPolygon(line, baselineY));
}

void drawBar(QPainter& p, const QRectF& bar, double radius, const QColor& color)
{
    const QRectF r = bar.normalized();
    if (!(r.width() > 0 && r.height() > 0)) return;
    const double corner = std::min({radius, r.width() / 2, r.height() / 2});
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(r, corner, corner);
}

void drawDot(QPainter& p, QPointF centre, double diameter, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, diameter / 2, diameter / 2);
}

double dotDiameterForArea(double area) { return area > 0 ? 2 * std::sqrt(area / M_PI) : 0; }

void drawRule(QPainter& p, const QRectF& plot, double y, const Stroke& s, const QString& note, const QFont& noteFont,
              const QColor& noteColor)
{
    drawLine(p, QLineF(plot.left(), y, plot.right(), y), s);
    if (note.isEmpty()) return;
    p.setFont(noteFont);
    p.setPen(noteColor.isValid() ? noteColor : s.color);
    const QFontMetricsF fm(noteFont);
    const double w = fm.horizontalAdvance(note);
    // Above the line; below it when the line is too near the top.
    const double top = y - 2 - fm.height() >= plot.top() ? y - 2 - fm.height() : y + 2;
    drawText(p, QRectF(plot.right() - w - 2, top, w + 2, fm.height()), Qt::AlignRight | Qt::AlignVCenter, note);
}

void drawText(QPainter& p, const QRectF& rect, Qt::Alignment alignment, const QString& text)
{
    // A small cache of laid-out texts per font; each font's is cleared whole when it grows past its
    // bound. The font of the last call is remembered: its key is a string made afresh each time.
    struct Cache {
        QHash<QString, QHash<QString, QStaticText>> byFont;
        QFont lastFont;
        QHash<QString, QStaticText>* lastTexts = nullptr;
    };
    static auto* cache = new Cache();
    if (!cache->lastTexts || !(cache->lastFont == p.font())) {
        if (cache->byFont.size() > 32) cache->byFont.clear();
        cache->lastFont = p.font();
        cache->lastTexts = &cache->byFont[p.font().key()];
    }
    QHash<QString, QStaticText>& texts = *cache->lastTexts;
    auto it = texts.find(text);
    if (it == texts.end()) {
        if (texts.size() > 512) texts.clear();
        QStaticText st(text);
        st.setTextFormat(Qt::PlainText);
        st.setPerformanceHint(QStaticText::AggressiveCaching);
        st.prepare(QTransform(), p.font());
        it = texts.insert(text, st);
    }
    const QSizeF size = it->size();
    double x = rect.left(), y = rect.top();
    if (alignment & Qt::AlignRight) x = rect.right() - size.width();
    else if (alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - size.width()) / 2;
    if (alignment & Qt::AlignBottom) y = rect.bottom() - size.height();
    else if (alignment & Qt::AlignVCenter) y = rect.top() + (rect.height() - size.height()) / 2;
    p.drawStaticText(QPointF(x, y), *it);
}

void drawValueLabels(QPainter& p, const QRectF& column, const std::vector<AxisLabel>& labels, const QFont& font,
                     const QColor& color, Qt::Alignment horizontal)
{
    p.setFont(font);
    p.setPen(color);
    const double h = lineHeight(font);
    for (const auto& l : labels) {
        const double top = std::clamp(l.position - h / 2, column.top(), std::max(column.top(), column.bottom() - h));
        drawText(p, QRectF(column.left(), top, column.width(), h), horizontal | Qt::AlignVCenter, l.text);
    }
}

void drawTimeLabels(QPainter& p, const QRectF& row, const std::vector<AxisLabel>& labels, const QFont& font, const QColor& color)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    for (const auto& l : labels) {
        const double w = fm.horizontalAdvance(l.text);
        const double left = std::clamp(l.position - w / 2, row.left(), std::max(row.left(), row.right() - w));
        drawText(p, QRectF(left, row.top(), w + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, l.text);
    }
}

std::vector<double> niceTicks(double low, double high, int count)
{
    std::vector<double> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || count < 1) return ticks;
    const double rough = (high - low) / count;
    const double exponent = std::floor(std::log10(rough));
    const double magnitude = std::pow(10.0, exponent);
    double multiple = 10;
    for (double m : {1.0, 2.0, 5.0})
        if (m * magnitude >= rough) {
            multiple = m;
            break;
        }
    const double step = multiple * magnitude;
    // Whole multiples divided by a whole power of ten, so that 0.6 is 0.6 and not 0.6000000000000001.
    const double inverse = exponent < 0 ? std::pow(10.0, -exponent) : 0;
    const auto value = [&](double k) { return inverse > 0 ? k * multiple / inverse : k * step; };
    const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
    for (double k = first; k <= last && ticks.size() < 1000; ++k) ticks.push_back(value(k) == 0 ? 0.0 : value(k));
    return ticks;
}

}  // namespace ui::chart

#include "ui/kit/TraceRaster.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ui::chart {

namespace {

// The dashes of a line, each its own polyline, measured along the line from its first point.
std::vector<QPolygonF> splitIntoDashes(const QPolygonF& points, double on, double off)
{
    std::vector<QPolygonF> dashes;
    QPolygonF current{points.first()};
    bool drawing = true;
    double left = on;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], b = points[i];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        double at = 0;
        while (length - at > left) {
            at += left;
            const QPointF q = a + (b - a) * (at / length);
            current << q;
            if (drawing) dashes.push_back(current);
            current = QPolygonF{q};
            drawing = !drawing;
            left = drawing ? on : off;
        }
        left -= length - at;
        if (drawing) current << b;
    }
    if (drawing && current.size() >= 2) dashes.push_back(current);
    return dashes;
}

// Coverage of a round-capped segment: how far each pixel's centre lies inside the stroke's edge,
// with a one-pixel ramp, so a straight line lays down exactly its width of ink.
struct Coverage {
    int width = 0;
    std::vector<float> cover;
    std::vector<int> rowFirst, rowLast;  // the touched columns of each row; first > last when none
};

void coverSegment(Coverage& coverage, int height, QPointF a, QPointF b, double half)
{
    const int width = coverage.width;
    const double reach = half + 0.5;
    const int x0 = std::max(0, int(std::floor(std::min(a.x(), b.x()) - reach)));
    const int x1 = std::min(width - 1, int(std::ceil(std::max(a.x(), b.x()) + reach)));
    const int y0 = std::max(0, int(std::floor(std::min(a.y(), b.y()) - reach)));
    const int y1 = std::min(height - 1, int(std::ceil(std::max(a.y(), b.y()) + reach)));
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double lengthSquared = dx * dx + dy * dy;
    const double reachSquared = reach * reach;
    for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5 - a.y();
        float* row = coverage.cover.data() + size_t(y) * size_t(width);
        coverage.rowFirst[size_t(y)] = std::min(coverage.rowFirst[size_t(y)], x0);
        coverage.rowLast[size_t(y)] = std::max(coverage.rowLast[size_t(y)], x1);
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - a.x();
            const double t = lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx, ey = py - t * dy;
            const double distanceSquared = ex * ex + ey * ey;
            if (distanceSquared >= reachSquared) continue;
            const float c = float(std::min(1.0, reach - std::sqrt(distanceSquared)));
            if (c > row[x]) row[x] = c;
        }
    }
}

struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
};

Premultiplied premultiplied(const QColor& color, double alpha)
{
    const float a = float(std::clamp(alpha, 0.0, 1.0));
    return {float(color.redF()) * a, float(color.greenF()) * a, float(color.blueF()) * a, a};
}

// Each channel of a premultiplied pixel times a / 255.
QRgb scaled(QRgb pixel, uint a)
{
    quint64 t = ((quint64(pixel) | (quint64(pixel) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return QRgb(t | (t >> 24));
}

QRgb toRgb(const Premultiplied& c, float f)
{
    return qRgba(int(c.r * f * 255 + 0.5f), int(c.g * f * 255 + 0.5f), int(c.b * f * 255 + 0.5f), int(c.a * f * 255 + 0.5f));
}

// Fills the area under the line: whole rows below the line's lowest point in a column at once, the
// rows the line crosses from four samples across the column.
void fillUnder(QImage& image, const QPolygonF& line, double baseline, const std::vector<Premultiplied>& rowColors)
{
    const int width = image.width(), height = image.height();
    std::vector<QRgb> solid(rowColors.size());
    for (size_t y = 0; y < rowColors.size(); ++y) solid[y] = toRgb(rowColors[y], 1);
    const double left = line.first().x(), right = line.last().x();
    const double bottom = std::min(baseline, double(height));
    qsizetype segment = 1;
    const auto topAt = [&](double x) {
        while (segment < line.size() - 1 && line[segment].x() < x) ++segment;
        const QPointF a = line[segment - 1], b = line[segment];
        const double span = b.x() - a.x();
        return span > 0 ? a.y() + (b.y() - a.y()) * (x - a.x()) / span : std::min(a.y(), b.y());
    };
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int firstColumn = std::max(0, int(std::floor(left)));
    const int lastColumn = std::min(width - 1, int(std::ceil(right)) - 1);
    for (int column = firstColumn; column <= lastColumn; ++column) {
        double tops[4];
        int inside = 0;
        double highest = bottom, lowest = 0;
        for (int k = 0; k < 4; ++k) {
            const double x = column + (k + 0.5) / 4;
            if (x < left || x > right) continue;
            const double top = topAt(x);
            tops[inside++] = top;
            highest = std::min(highest, top);
            lowest = std::max(lowest, top);
        }
        if (inside == 0) continue;
        const int firstRow = std::max(0, int(std::floor(highest)));
        const int lastRow = std::min(height, int(std::ceil(bottom))) - 1;
        for (int y = firstRow; y <= lastRow; ++y) {
            QRgb& pixel = reinterpret_cast<QRgb*>(bits + y * stride)[column];
            if (inside == 4 && y >= lowest && y + 1 <= bottom) {
                pixel = solid[size_t(y)];
                continue;
            }
            double cover = 0;
            for (int k = 0; k < inside; ++k) cover += std::clamp(std::min(y + 1.0, bottom) - std::max(double(y), tops[k]), 0.0, 1.0);
            if (cover > 0) pixel = toRgb(rowColors[size_t(y)], float(cover / 4));
        }
    }
}

}  // namespace

bool drawTrace(QPainter& p, const QPolygonF& line, const Stroke& stroke, const std::optional<TraceArea>& area)
{
    if (line.size() < 2) return false;
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    const QTransform toDevice = p.combinedTransform() * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || std::abs(toDevice.m11() - toDevice.m22()) > 1e-9)
        return false;
    const double scale = toDevice.m11();
    const QPolygonF points = toDevice.map(line);
    for (qsizetype i = 1; i < points.size(); ++i)
        if (!(points[i].x() >= points[i - 1].x())) return false;

    const double half = stroke.width * scale / 2;
    QRectF bounds = points.boundingRect().adjusted(-half - 1, -half - 1, half + 1, half + 1);
    double baseline = 0, gradientTop = 0, gradientBottom = 0;
    if (area) {
        baseline = toDevice.map(QPointF(0, area->baselineY)).y();
        gradientTop = toDevice.map(QPointF(0, area->gradientTop)).y();
        gradientBottom = toDevice.map(QPointF(0, area->gradientBottom)).y();
        bounds = bounds.united(QRectF(QPointF(points.first().x(), std::min(baseline, bounds.top())), QPointF(points.last().x(), baseline)));
    }
    const QRect pixelsRect(QPoint(int(std::floor(bounds.left())), int(std::floor(bounds.top()))),
                           QPoint(int(std::ceil(bounds.right())) - 1, int(std::ceil(bounds.bottom())) - 1));
    const int width = pixelsRect.width(), height = pixelsRect.height();
    if (width <= 0 || height <= 0) return true;
    if (qint64(width) * height > 4'000'000) return false;
    const QPointF origin = pixelsRect.topLeft();
    const QPolygonF local = points.translated(-origin);

    // Kept between calls: fresh buffers of this size come from the kernel, page by page, every time.
    thread_local QImage canvas;
    thread_local Coverage coverage;
    if (canvas.width() < width || canvas.height() < height)
        canvas = QImage(std::max(width, canvas.width()), std::max(height, canvas.height()), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) std::fill_n(reinterpret_cast<QRgb*>(canvas.scanLine(y)), width, QRgb(0));
    QImage image(canvas.bits(), width, height, canvas.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    if (area) {
        std::vector<Premultiplied> rowColors(static_cast<size_t>(height));
        const double span = gradientBottom - gradientTop;
        for (int y = 0; y < height; ++y) {
            const double t = span != 0 ? std::clamp((origin.y() + y + 0.5 - gradientTop) / span, 0.0, 1.0) : 0.0;
            rowColors[size_t(y)] = premultiplied(area->tint, area->topAlpha + (area->bottomAlpha - area->topAlpha) * t);
        }
        fillUnder(image, local, baseline - origin.y(), rowColors);
    }

    coverage.width = width;
    coverage.cover.assign(size_t(width) * size_t(height), 0.0f);
    coverage.rowFirst.assign(size_t(height), width);
    coverage.rowLast.assign(size_t(height), -1);
    const auto coverLine = [&](const QPolygonF& polyline) {
        for (qsizetype i = 1; i < polyline.size(); ++i) coverSegment(coverage, height, polyline[i - 1], polyline[i], half);
    };
    if (stroke.dashed()) {
        for (const QPolygonF& dash : splitIntoDashes(local, stroke.dashOn * scale, stroke.dashOff * scale)) coverLine(dash);
    } else {
        coverLine(local);
    }

    // The line over the area, in premultiplied integers.
    const QRgb ink = toRgb(premultiplied(stroke.color, stroke.color.alphaF()), 1);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* covers = coverage.cover.data() + size_t(y) * size_t(width);
        for (int x = coverage.rowFirst[size_t(y)]; x <= coverage.rowLast[size_t(y)]; ++x) {
            const float c = covers[x];
            if (c <= 0) continue;
            const uint a = uint(c * 255 + 0.5f);
            const QRgb source = a >= 255 ? ink : scaled(ink, a);
            row[x] = source + scaled(row[x], 255 - uint(qAlpha(source)));
        }
    }
    image.setDevicePixelRatio(ratio);
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(pixelsRect.left() / ratio, pixelsRect.top() / ratio), image);
    p.restore();
    return true;
}

}  // namespace ui::chart

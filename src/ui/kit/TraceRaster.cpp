#include "ui/kit/TraceRaster.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ui::chart {

namespace {

// Calls `segment(a, b)` for each piece of the line that lies inside a dash, dashes measured along
// the line from its first point.
template <typename Segment>
void forEachDashSegment(const QPolygonF& points, double on, double off, Segment&& segment)
{
    QPointF previous = points.first();
    bool drawing = true;
    double left = on;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], b = points[i];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        double at = 0;
        while (length - at > left) {
            at += left;
            const QPointF q = a + (b - a) * (at / length);
            if (drawing) segment(previous, q);
            previous = q;
            drawing = !drawing;
            left = drawing ? on : off;
        }
        left -= length - at;
        if (drawing) {
            segment(previous, b);
            previous = b;
        }
    }
}

// Coverage of a round-capped segment: how far each pixel's centre lies inside the stroke's edge,
// with a one-pixel ramp, so a straight line lays down exactly its width of ink. The buffer is all
// zeros between calls; each row keeps the spans it touched so that only those are blended and
// cleared again.
struct Coverage {
    int width = 0, height = 0;
    std::vector<float> cover;
    std::vector<std::vector<std::pair<int, int>>> spans;  // per row, first and last column

    void begin(int w, int h)
    {
        width = w;
        height = h;
        if (cover.size() < size_t(w) * size_t(h)) cover.resize(size_t(w) * size_t(h), 0.0f);
        if (spans.size() < size_t(h)) spans.resize(size_t(h));
        for (int y = 0; y < h; ++y) spans[size_t(y)].clear();
    }

    void touch(int y, int first, int last)
    {
        auto& row = spans[size_t(y)];
        if (!row.empty() && first <= row.back().second + 1 && last >= row.back().first - 1) {
            row.back().first = std::min(row.back().first, first);
            row.back().second = std::max(row.back().second, last);
        } else {
            row.emplace_back(first, last);
        }
    }

    // The spans of a row in order and apart: segments arrive left to right, so this is seldom work.
    const std::vector<std::pair<int, int>>& rowSpans(int y)
    {
        auto& row = spans[size_t(y)];
        if (row.size() > 1) {
            std::sort(row.begin(), row.end());
            size_t kept = 0;
            for (size_t i = 1; i < row.size(); ++i) {
                if (row[i].first <= row[kept].second + 1) row[kept].second = std::max(row[kept].second, row[i].second);
                else row[++kept] = row[i];
            }
            row.resize(kept + 1);
        }
        return row;
    }
};

// std::max and std::min by value: the compiler turns these into vector instructions, where the
// standard ones, which return references, keep a branch.
template <typename T>
T atLeast(T low, T value)
{
    return value < low ? low : value;
}

template <typename T>
T atMost(T high, T value)
{
    return high < value ? high : value;
}

void coverSegment(Coverage& coverage, QPointF a, QPointF b, double half)
{
    const int width = coverage.width, height = coverage.height;
    const double reach = half + 0.5;
    const int x0 = std::max(0, int(std::floor(std::min(a.x(), b.x()) - reach)));
    const int x1 = std::min(width - 1, int(std::ceil(std::max(a.x(), b.x()) + reach)));
    const int y0 = std::max(0, int(std::floor(std::min(a.y(), b.y()) - reach)));
    const int y1 = std::min(height - 1, int(std::ceil(std::max(a.y(), b.y()) + reach)));
    if (x0 > x1) return;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double lengthSquared = dx * dx + dy * dy;
    // Bounds only (every pixel is still measured), so a little wider than the stroke.
    const double band = reach + 1e-6;
    for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5 - a.y();
        // Only the part of the segment within the stroke's reach of this row's centre can ink it.
        double tLow = 0, tHigh = 1;
        if (dy != 0) {
            const double t1 = (py - band) / dy, t2 = (py + band) / dy;
            tLow = std::max(0.0, std::min(t1, t2));
            tHigh = std::min(1.0, std::max(t1, t2));
            if (tLow > tHigh) continue;
        } else if (std::abs(py) >= band) {
            continue;
        }
        const double xLow = std::min(tLow * dx, tHigh * dx), xHigh = std::max(tLow * dx, tHigh * dx);
        const int first = std::max(x0, int(std::floor(a.x() + xLow - band - 0.5)));
        const int last = std::min(x1, int(std::ceil(a.x() + xHigh + band - 0.5)));
        if (first > last) continue;
        coverage.touch(y, first, last);
        float* row = coverage.cover.data() + size_t(y) * size_t(width);
        // Without branches, so that the compiler does several pixels at once. Outside the reach the
        // coverage comes out at or below zero and the kept maximum does not change (or changes by
        // less than what rounds to one step of alpha).
        if (lengthSquared > 0) {
            for (int x = first; x <= last; ++x) {
                const double px = x + 0.5 - a.x();
                const double t = atMost(1.0, atLeast(0.0, (px * dx + py * dy) / lengthSquared));
                const double ex = px - t * dx, ey = py - t * dy;
                row[x] = atLeast(row[x], float(atMost(1.0, reach - std::sqrt(ex * ex + ey * ey))));
            }
        } else {
            for (int x = first; x <= last; ++x) {
                const double px = x + 0.5 - a.x();
                row[x] = atLeast(row[x], float(atMost(1.0, reach - std::sqrt(px * px + py * py))));
            }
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

// Buffers kept between calls: fresh ones of these sizes come from the kernel, page by page, every
// time, and a live tab draws a dozen traces a second.
struct Scratch {
    QImage canvas;
    Coverage coverage;
    QPolygonF points;
    std::vector<Premultiplied> rowColors;
    std::vector<QRgb> solid;
    struct Column {
        int firstRow = 0, lastRow = -1;
        int inside = 0;
        double tops[4] = {};
    };
    std::vector<Column> columns;
    std::vector<int> solidFrom, solidTo;  // per column, the rows [from, to) of whole pixels
};

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

// Fills the whole image with the area under the line: every row in one pass of solid colour or
// nothing, then the rows the line crosses in each column from four samples across it.
void fillUnder(Scratch& s, QImage& image, const QPolygonF& line, double baseline)
{
    const int width = image.width(), height = image.height();
    const std::vector<Premultiplied>& rowColors = s.rowColors;
    s.solid.resize(size_t(height));
    for (int y = 0; y < height; ++y) s.solid[size_t(y)] = toRgb(rowColors[size_t(y)], 1);
    const double left = line.first().x(), right = line.last().x();
    const double bottom = std::min(baseline, double(height));
    qsizetype segment = 1;
    const auto topAt = [&](double x) {
        while (segment < line.size() - 1 && line[segment].x() < x) ++segment;
        const QPointF a = line[segment - 1], b = line[segment];
        const double span = b.x() - a.x();
        return span > 0 ? a.y() + (b.y() - a.y()) * (x - a.x()) / span : std::min(a.y(), b.y());
    };
    s.columns.assign(size_t(width), Scratch::Column{});
    s.solidFrom.assign(size_t(width), 0);
    s.solidTo.assign(size_t(width), 0);
    const int firstColumn = std::max(0, int(std::floor(left)));
    const int lastColumn = std::min(width - 1, int(std::ceil(right)) - 1);
    for (int column = firstColumn; column <= lastColumn; ++column) {
        Scratch::Column& c = s.columns[size_t(column)];
        double highest = bottom, lowest = 0;
        for (int k = 0; k < 4; ++k) {
            const double x = column + (k + 0.5) / 4;
            if (x < left || x > right) continue;
            const double top = topAt(x);
            c.tops[c.inside++] = top;
            highest = std::min(highest, top);
            lowest = std::max(lowest, top);
        }
        if (c.inside == 0) continue;
        c.firstRow = std::max(0, int(std::floor(highest)));
        c.lastRow = std::min(height, int(std::ceil(bottom))) - 1;
        // Whole pixels: at or below the lowest sample and above the baseline.
        int& from = s.solidFrom[size_t(column)];
        int& to = s.solidTo[size_t(column)];
        if (c.inside == 4) {
            from = std::max(c.firstRow, int(std::ceil(lowest)));
            to = std::min(c.lastRow + 1, int(std::floor(bottom)));
        }
        if (to <= from) from = to = c.lastRow + 1;
    }
    const int* solidFrom = s.solidFrom.data();
    const int* solidTo = s.solidTo.data();
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb color = s.solid[size_t(y)];
        for (int x = 0; x < width; ++x) row[x] = (y >= solidFrom[x]) & (y < solidTo[x]) ? color : 0;
    }
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto partial = [&](int column, const Scratch::Column& c, int y) {
        double cover = 0;
        for (int k = 0; k < c.inside; ++k) cover += std::clamp(std::min(y + 1.0, bottom) - std::max(double(y), c.tops[k]), 0.0, 1.0);
        if (cover > 0) reinterpret_cast<QRgb*>(bits + y * stride)[column] = toRgb(rowColors[size_t(y)], float(cover / 4));
    };
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const Scratch::Column& c = s.columns[size_t(column)];
        if (c.inside == 0) continue;
        for (int y = c.firstRow; y < std::min(solidFrom[column], c.lastRow + 1); ++y) partial(column, c, y);
        for (int y = std::max(solidTo[column], c.firstRow); y <= c.lastRow; ++y) partial(column, c, y);
    }
}

}  // namespace

bool drawImageAtDevicePixel(QPainter& p, QPoint devicePixel, QImage& image)
{
    // The painter's own scale for a high-density screen stays; only the caller's moves go.
    const QTransform world = p.worldTransform();
    p.setWorldTransform(QTransform());
    const QTransform rest = p.combinedTransform();
    const bool plain = rest.type() <= QTransform::TxScale && rest.m11() > 0 && std::abs(rest.m11() - rest.m22()) <= 1e-9;
    if (plain) {
        image.setDevicePixelRatio(rest.m11());
        p.drawImage(rest.inverted().map(QPointF(devicePixel)), image);
    }
    p.setWorldTransform(world);
    return plain;
}

bool drawTrace(QPainter& p, const QPolygonF& line, const Stroke& stroke, const std::optional<TraceArea>& area)
{
    if (line.size() < 2) return false;
    // The painter's whole transform, including the scale of a high-density screen.
    const QTransform toDevice = p.combinedTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || std::abs(toDevice.m11() - toDevice.m22()) > 1e-9)
        return false;
    const double scale = toDevice.m11();
    Scratch& s = scratch();
    QPolygonF& points = s.points;
    points.resize(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        points[i] = toDevice.map(line[i]);
        if (i > 0 && !(points[i].x() >= points[i - 1].x())) return false;
    }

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
    for (QPointF& point : points) point += -origin;

    if (s.canvas.width() < width || s.canvas.height() < height)
        s.canvas = QImage(std::max(width, s.canvas.width()), std::max(height, s.canvas.height()), QImage::Format_ARGB32_Premultiplied);
    QImage image(s.canvas.bits(), width, height, s.canvas.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    if (area) {
        s.rowColors.resize(size_t(height));
        const double span = gradientBottom - gradientTop;
        for (int y = 0; y < height; ++y) {
            const double t = span != 0 ? std::clamp((origin.y() + y + 0.5 - gradientTop) / span, 0.0, 1.0) : 0.0;
            s.rowColors[size_t(y)] = premultiplied(area->tint, area->topAlpha + (area->bottomAlpha - area->topAlpha) * t);
        }
        fillUnder(s, image, points, baseline - origin.y());
    } else {
        for (int y = 0; y < height; ++y) std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), width, QRgb(0));
    }

    Coverage& coverage = s.coverage;
    coverage.begin(width, height);
    const auto cover = [&](QPointF a, QPointF b) { coverSegment(coverage, a, b, half); };
    if (stroke.dashed()) {
        forEachDashSegment(points, stroke.dashOn * scale, stroke.dashOff * scale, cover);
    } else {
        for (qsizetype i = 1; i < points.size(); ++i) cover(points[i - 1], points[i]);
    }

    // The line over the area, in premultiplied integers; the coverage is cleared behind.
    const QRgb ink = toRgb(premultiplied(stroke.color, stroke.color.alphaF()), 1);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        float* covers = coverage.cover.data() + size_t(y) * size_t(width);
        for (const auto& [first, last] : coverage.rowSpans(y)) {
            for (int x = first; x <= last; ++x) {
                const float c = covers[x];
                if (c <= 0) continue;
                covers[x] = 0;
                const uint a = uint(c * 255 + 0.5f);
                const QRgb source = a >= 255 ? ink : scaled(ink, a);
                row[x] = source + scaled(row[x], 255 - uint(qAlpha(source)));
            }
        }
    }
    return drawImageAtDevicePixel(p, pixelsRect.topLeft(), image);
}

}  // namespace ui::chart

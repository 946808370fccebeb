#include "ui/kit/LiveChart.h"

#include "ui/kit/ChartKit.h"
#include "ui/kit/NiceScale.h"
#include "ui/kit/TraceRaster.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double plotInset = 7;
constexpr double rowSpacing = 4;
constexpr double columnSpacing = 8;
constexpr double canvasRadius = 9;
constexpr double epsilon = 2.220446049250313e-16;

// Kept for the whole run (never destroyed after the application's fonts are gone).
const QFont& labelFont()
{
    static const QFont* font = new QFont(textFont(TextStyle::caption2));
    return *font;
}

// Font metrics are looked up once: every chart of every card sets its chart each second.
const QFontMetricsF& labelMetrics()
{
    static const QFontMetricsF* metrics = new QFontMetricsF(labelFont());
    return *metrics;
}

double labelLineHeight()
{
    static const double height = lineHeight(labelFont());
    return height;
}

// The plate and the grid stay the same while the canvas keeps its size and its place on the pixel
// grid, so they are drawn once into an image that each frame only copies. False when the painter
// does more than move and scale evenly.
bool drawStaticLayer(QPainter& p, const QRectF& canvas, const LiveChartGeometry& g)
{
    // The painter's whole transform, including the scale of a high-density screen.
    const QTransform toDevice = p.combinedTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || std::abs(toDevice.m11() - toDevice.m22()) > 1e-9)
        return false;
    const qreal ratio = toDevice.m11();
    const QPointF origin = toDevice.map(canvas.topLeft());
    const QPoint whole(int(std::floor(origin.x())), int(std::floor(origin.y())));
    const QPointF fraction = origin - QPointF(whole);
    const QSize size(int(std::ceil(canvas.width() * ratio + fraction.x())), int(std::ceil(canvas.height() * ratio + fraction.y())));
    if (size.isEmpty() || qint64(size.width()) * size.height() > 4'000'000) return false;

    struct Layer {
        QSizeF canvas;
        qreal ratio;
        QPoint fraction;  // in 1/256 of a pixel
        QImage image;
    };
    thread_local std::vector<Layer> layers;
    const QPoint key(int(std::lround(fraction.x() * 256)), int(std::lround(fraction.y() * 256)));
    auto it = std::find_if(layers.begin(), layers.end(), [&](const Layer& l) {
        return l.canvas == canvas.size() && l.ratio == ratio && l.fraction == key;
    });
    if (it == layers.end()) {
        if (layers.size() >= 32) layers.erase(layers.begin());
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        QPainter q(&image);
        q.setRenderHint(QPainter::Antialiasing);
        q.scale(ratio, ratio);
        q.translate(QPointF(fraction.x() / ratio, fraction.y() / ratio) - canvas.topLeft());
        QPainterPath plate;
        plate.addRoundedRect(canvas, canvasRadius, canvasRadius);
        q.fillPath(plate, colors::black(0.2));
        if (!g.drawsNothing()) {
            chart::drawHorizontalLines(q, g.plot, g.gridYs, {colors::white(0.12), 0.5});
            chart::drawVerticalLines(q, g.plot, g.gridXs, {colors::white(0.07), 0.5, 2, 3});
        }
        q.end();
        image.setDevicePixelRatio(ratio);
        layers.push_back({canvas.size(), ratio, key, image});
        it = layers.end() - 1;
    }
    return chart::drawImageAtDevicePixel(p, whole, it->image);
}

}  // namespace

std::optional<Date> LiveChart::latestDate() const
{
    std::optional<Date> latest;
    for (const Trace& t : traces)
        if (!t.samples.empty() && (!latest || t.samples.back().date > *latest)) latest = t.samples.back().date;
    return latest;
}

LiveChartGeometry liveChartGeometry(const LiveChart& chart, const QRectF& canvas)
{
    LiveChartGeometry g;
    g.plot = canvas.adjusted(plotInset, plotInset, -plotInset, -plotInset);
    if (g.drawsNothing()) return g;
    const QRectF& plot = g.plot;
    g.gridYs = {plot.top(), plot.center().y(), plot.bottom()};
    g.gridXs = {plot.left(), plot.left() + plot.width() / 3, plot.left() + plot.width() * 2 / 3, plot.right()};
    const std::optional<Date> latest = chart.latestDate();
    if (!latest) return g;

    const double span = chart.top - chart.bottom;
    const double divisor = span > epsilon ? span : epsilon;
    for (size_t i = 0; i < chart.traces.size(); ++i) {
        const LiveChart::Trace& trace = chart.traces[i];
        LiveChartGeometry::Trace out;
        out.tint = trace.tint;
        out.primary = i == 0;
        out.points.reserve(qsizetype(trace.samples.size()));
        for (const Sample& s : trace.samples) {
            if (!std::isfinite(s.value)) continue;
            const double age = *latest - s.date;
            if (!(age >= 0 && age <= chart.timeWindow)) continue;
            const double x = chart.timeWindow > 0 ? plot.right() - plot.width() * age / chart.timeWindow : plot.right();
            double f = (s.value - chart.bottom) / divisor;
            f = std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
            out.points << QPointF(x, plot.bottom() - plot.height() * f);
        }
        if (!out.points.isEmpty()) {
            out.fillsArea = out.primary && out.points.size() >= 2;
            if (out.primary || out.points.size() == 1) out.endDot = out.points.last();
        }
        g.traces.push_back(std::move(out));
    }
    return g;
}

LiveChartLayout liveChartLayout(const LiveChart& chart, double width)
{
    LiveChartLayout l;
    const bool tall = chart.height >= 60;
    const bool roomyText = tall && !chart.accessibilityTextSize;
    const QFontMetricsF& fm = labelMetrics();
    double scaleWidth = 0;
    if (roomyText && chart.formatValue) {
        l.showsScale = true;
        l.scaleTexts = {chart.formatValue(chart.top), chart.formatValue((chart.top + chart.bottom) / 2),
                        chart.formatValue(chart.bottom)};
        scaleWidth = chart.scaleWidth;
        for (const QString& t : l.scaleTexts) scaleWidth = std::max(scaleWidth, std::ceil(fm.horizontalAdvance(t)));
    }
    const double canvasWidth = std::max(0.0, width - (l.showsScale ? columnSpacing + scaleWidth : 0));
    l.canvas = QRectF(0, 0, canvasWidth, chart.height);
    if (l.showsScale) l.scale = QRectF(canvasWidth + columnSpacing, 0, scaleWidth, chart.height);
    l.showsPlaceholder = tall && !chart.latestDate();
    l.totalHeight = chart.height;
    if (roomyText) {
        l.showsTimeRow = true;
        l.timeAgoText = QString::number(static_cast<long long>(chart.timeWindow)) + QStringLiteral(" 秒前");
        l.timeRow = QRectF(plotInset, chart.height + rowSpacing, std::max(0.0, canvasWidth - 2 * plotInset), labelLineHeight());
        l.totalHeight = l.timeRow.bottom();
    }
    return l;
}

void paintLiveChart(QPainter& p, const LiveChart& chart, const LiveChartLayout& l)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const LiveChartGeometry g = liveChartGeometry(chart, l.canvas);
    if (!drawStaticLayer(p, l.canvas, g)) {
        QPainterPath plate;
        plate.addRoundedRect(l.canvas, canvasRadius, canvasRadius);
        p.fillPath(plate, colors::black(0.2));
        if (!g.drawsNothing()) {
            chart::drawHorizontalLines(p, g.plot, g.gridYs, {colors::white(0.12), 0.5});
            chart::drawVerticalLines(p, g.plot, g.gridXs, {colors::white(0.07), 0.5, 2, 3});
        }
    }
    if (!g.drawsNothing()) {
        for (const auto& t : g.traces) {
            const chart::Stroke stroke = t.primary ? chart::Stroke{t.tint, 1.65} : chart::Stroke{t.tint, 1.25, 4, 3};
            std::optional<chart::TraceArea> area;
            if (t.fillsArea) area = chart::TraceArea{g.plot.bottom(), t.tint, 0.22, 0.02, g.plot.top(), g.plot.bottom()};
            if (t.points.size() >= 2 && !chart::drawTrace(p, t.points, stroke, area)) {
                if (area)
                    chart::fillArea(p, t.points, area->baselineY, area->tint, area->topAlpha, area->bottomAlpha, area->gradientTop,
                                    area->gradientBottom);
                chart::drawPolyline(p, t.points, stroke);
            }
            if (t.endDot) chart::drawDot(p, *t.endDot, 5, t.tint);
        }
    }

    const QFont& small = labelFont();
    if (l.showsPlaceholder) {
        p.setFont(textFont(TextStyle::caption));
        p.setPen(colors::secondaryText);
        chart::drawText(p, l.canvas, Qt::AlignCenter, QStringLiteral("正在记录…"));
    }
    if (l.showsTimeRow) {
        p.setFont(small);
        p.setPen(colors::secondaryText);
        chart::drawText(p, l.timeRow, Qt::AlignLeft | Qt::AlignVCenter, l.timeAgoText);
        chart::drawText(p, l.timeRow, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("现在"));
    }
    if (l.showsScale) {
        chart::drawValueLabels(p, l.scale,
                               {{l.scale.top(), l.scaleTexts[0]}, {l.scale.center().y(), l.scaleTexts[1]},
                                {l.scale.bottom(), l.scaleTexts[2]}},
                               small, colors::secondaryText, Qt::AlignLeft);
    }
    p.restore();
}

LiveChart Sparkline::chart() const
{
    LiveChart c;
    c.traces = {{samples, tint}};
    c.top = maxValue ? *maxValue : niceScale(samples, 1, 1).top;
    c.bottom = minValue;
    c.height = height;
    c.timeWindow = timeWindow;
    c.formatValue = formatValue;
    if (!c.formatValue && maxValue && *maxValue == 1) c.formatValue = [](double v) { return percentText(v, 0); };
    c.scaleWidth = 32;
    return c;
}

LiveChart ThroughputChart::chart() const
{
    LiveChart c;
    c.traces = {{down, color(Palette::blue)}, {up, color(Palette::orange)}};
    c.top = niceScale(std::vector<const std::vector<Sample>*>{&down, &up}, 1024, 1024).top;
    c.bottom = 0;
    c.height = height;
    c.timeWindow = timeWindow;
    c.formatValue = [](double v) { return rateText(v); };
    c.scaleWidth = 58;
    return c;
}

LiveChartView::LiveChartView(QWidget* parent) : LiveChartView(LiveChart{}, parent) {}

LiveChartView::LiveChartView(LiveChart chart, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setChart(std::move(chart));
}

void LiveChartView::setChart(LiveChart chart)
{
    chart_ = std::move(chart);
    relayout();
    update();
}

void LiveChartView::relayout()
{
    layout_ = liveChartLayout(chart_, width());
    const int h = int(std::ceil(layout_.totalHeight));
    if (minimumHeight() != h || maximumHeight() != h) setFixedHeight(h);
}

QSize LiveChartView::sizeHint() const { return {240, int(std::ceil(layout_.totalHeight))}; }

QSize LiveChartView::minimumSizeHint() const { return {60, int(std::ceil(layout_.totalHeight))}; }

void LiveChartView::resizeEvent(QResizeEvent*) { layout_ = liveChartLayout(chart_, width()); }

void LiveChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintLiveChart(p, chart_, layout_);
}

}  // namespace ui

#include "ui/history/HistoryTrendChartView.h"

#include "history/HistoryChartSelection.h"
#include "platform/DateText.h"
#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/TimeTicks.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace ui {

namespace {

using Hover = HistoryChartSelection::Hover;

const QColor cardFill = QColor::fromRgbF(0.075f, 0.075f, 0.075f);

QFont titleFont() { return textFont(TextStyle::subheadline, QFont::DemiBold); }
QFont readingFont() { return textFont(TextStyle::title3, QFont::DemiBold); }
QFont legendFont() { return textFont(TextStyle::caption); }
QFont legendValueFont() { return textFont(TextStyle::caption, QFont::Medium); }
QFont axisFont() { return textFont(TextStyle::caption2); }

chart::Stroke seriesStroke(size_t index, const QColor& tint)
{
    if (index == 0) return {tint, 1.75, 0, 0};
    return {tint, 1.55, 4, 3};
}

std::vector<double> valueTicks(const HistoryTrendChart& c)
{
    if (auto ticks = c.scale.axisValues(c.yDomain)) return *ticks;
    return chart::niceTicks(c.yDomain.lower, c.yDomain.upper, 3);
}

}  // namespace

HistoryTrendChartView::HistoryTrendChartView(HistoryTrendChart chart, QWidget* parent)
    : QWidget(parent), chart_(std::move(chart)), selection_(chart_.context.selection)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fixedHeight());
    setAccessibleName(chart_.title);
    if (selection_) {
        // Equal writes do not signal, so only real changes of the pointer state repaint.
        connect(selection_, &HistoryChartSelection::hoverChanged, this, qOverload<>(&QWidget::update));
        connect(selection_, &HistoryChartSelection::pinnedChanged, this, qOverload<>(&QWidget::update));
    }
}

int HistoryTrendChartView::fixedHeight() const
{
    const double header = std::max(QFontMetricsF(titleFont()).height(),
                                   chart_.series.size() == 1 ? QFontMetricsF(readingFont()).height() : 0.0);
    const double legend = chart_.series.size() >= 2 ? QFontMetricsF(legendValueFont()).height() + spacing : 0.0;
    return int(std::ceil(padding + header + spacing + legend + chart_.plotHeight() + padding));
}

QSize HistoryTrendChartView::sizeHint() const { return {420, fixedHeight()}; }
QSize HistoryTrendChartView::minimumSizeHint() const { return {200, fixedHeight()}; }

HistoryTrendChartView::Geometry HistoryTrendChartView::geometry() const
{
    Geometry g;
    const QRectF inner = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const double header = std::max(QFontMetricsF(titleFont()).height(),
                                   chart_.series.size() == 1 ? QFontMetricsF(readingFont()).height() : 0.0);
    g.header = QRectF(inner.left(), inner.top(), inner.width(), header);
    double top = g.header.bottom() + spacing;
    if (chart_.series.size() >= 2) {
        g.legend = QRectF(inner.left(), top, inner.width(), QFontMetricsF(legendValueFont()).height());
        top = g.legend.bottom() + spacing;
    }
    g.frame = QRectF(inner.left(), top, inner.width(), chart_.plotHeight());

    const QFontMetricsF axis(axisFont());
    double labelWidth = 0;
    for (double v : valueTicks(chart_)) labelWidth = std::max(labelWidth, axis.horizontalAdvance(chart_.scale.valueText(v, true)));
    const double column = labelWidth > 0 ? std::ceil(labelWidth) + 6 : 0;
    const double timeRow = std::ceil(axis.height()) + 2;
    const double inset = std::ceil(axis.height() / 2);
    g.plot = QRectF(g.frame.left() + column, g.frame.top() + inset, std::max(0.0, g.frame.width() - column),
                    std::max(0.0, g.frame.height() - inset - timeRow));
    g.valueLabels = QRectF(g.frame.left(), g.frame.top(), std::max(0.0, column - 6), g.frame.height() - timeRow);
    g.timeLabels = QRectF(g.plot.left(), g.plot.bottom() + 2, g.plot.width(), timeRow - 2);
    return g;
}

QRectF HistoryTrendChartView::plotFrame() const { return geometry().frame; }
QRectF HistoryTrendChartView::plotArea() const { return geometry().plot; }

chart::PlotMapping HistoryTrendChartView::mapping() const
{
    chart::PlotMapping m;
    m.plot = geometry().plot;
    m.xLow = chart_.context.domain.lower.seconds;
    m.xHigh = chart_.context.domain.upper.seconds;
    m.yLow = chart_.yDomain.lower;
    m.yHigh = chart_.yDomain.upper;
    return m;
}

double HistoryTrendChartView::xOf(Date time) const { return mapping().x(time.seconds); }

void HistoryTrendChartView::resizeEvent(QResizeEvent* event)
{
    staticLayer_ = QPixmap();
    QWidget::resizeEvent(event);
}

void HistoryTrendChartView::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    if (staticLayer_.isNull() || staticLayer_.size() != size() * dpr) {
        staticLayer_ = QPixmap(size() * dpr);
        staticLayer_.setDevicePixelRatio(dpr);
        staticLayer_.fill(Qt::transparent);
        QPainter sp(&staticLayer_);
        sp.setRenderHint(QPainter::Antialiasing);
        paintStatic(sp);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, staticLayer_);
    p.setRenderHint(QPainter::Antialiasing);
    paintDynamic(p);
}

void HistoryTrendChartView::paintStatic(QPainter& p) const
{
    const Geometry g = geometry();
    const chart::PlotMapping m = mapping();

    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(card, cardFill);
    QPainterPath border;
    border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
    p.setPen(QPen(colors::white(0.075), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(border);

    p.setFont(titleFont());
    p.setPen(colors::primaryText);
    p.drawText(g.header, Qt::AlignLeft | Qt::AlignTop, chart_.title);

    // Value axis: grid lines and compact labels on the leading side.
    std::vector<double> ys;
    std::vector<chart::AxisLabel> valueLabels;
    for (double v : valueTicks(chart_)) {
        ys.push_back(m.y(v));
        valueLabels.push_back({m.y(v), chart_.scale.valueText(v, true)});
    }
    chart::drawHorizontalLines(p, g.plot, ys, {colors::white(0.11), 0.6, 0, 0});
    chart::drawValueLabels(p, g.valueLabels, valueLabels, axisFont(), colors::white(0.57), Qt::AlignRight);

    // Time axis: labels only.
    const auto& domain = chart_.context.domain;
    std::vector<chart::AxisLabel> timeLabels;
    const auto style = chart_.context.dateLabels ? platform::DateStyle::monthDay : platform::DateStyle::time;
    for (double t : chart::localTimeTicks(domain.lower.toUnix(), domain.upper.toUnix(), chart_.expanded ? 5 : 3)) {
        const Date d = Date::fromUnix(t);
        timeLabels.push_back({m.x(d.seconds), platform::dateText(d, style)});
    }
    chart::drawTimeLabels(p, g.timeLabels, timeLabels, axisFont(), colors::white(0.57));

    p.save();
    p.setClipRect(g.plot.adjusted(-4, -4, 4, 4));
    paintSeries(p, m);
    p.restore();
}

void HistoryTrendChartView::paintSeries(QPainter& p, const chart::PlotMapping& m) const
{
    const HistoryChartContext& c = chart_.context;
    const bool steps = chart_.scale.kind == HistoryChartScale::Kind::levels;
    const bool area = chart_.series.size() == 1 && (chart_.scale.kind == HistoryChartScale::Kind::percent ||
                                                   chart_.scale.kind == HistoryChartScale::Kind::speed);
    // Points of the first bucket may lie before the domain: clip the series to the plot itself.
    p.save();
    p.setClipRect(m.plot);
    for (size_t s = 0; s < chart_.series.size(); ++s) {
        const QColor tint = color(chart_.series[s].tint);
        const auto& samples = chart_.samples[s];
        size_t i = 0;
        while (i < samples.size()) {
            QPolygonF line;
            const int64_t segment = samples[i].segment;
            for (; i < samples.size() && samples[i].segment == segment; ++i)
                line << m.point(samples[i].time.seconds, samples[i].value);
            if (steps) line = chart::stepPoints(line);
            if (area) chart::fillArea(p, line, m.y(0), tint, 0.16, 0.015, m.plot.top(), m.plot.bottom());
            chart::drawPolyline(p, line, seriesStroke(s, tint));
        }
    }
    for (size_t s = 0; s < chart_.series.size(); ++s)
        for (const auto& sample : chart_.samples[s])
            if (sample.isolated)
                chart::drawDot(p, m.point(sample.time.seconds, sample.value), chart::dotDiameterForArea(22),
                               color(chart_.series[s].tint));
    p.restore();

    if (c.eventDate) {
        const double x = m.x(c.eventDate->seconds);
        chart::drawLine(p, QLineF(x, m.plot.top(), x, m.plot.bottom()), {color(Palette::yellow, 0.86), 1, 4, 4});
        if (c.eventValue && std::isfinite(*c.eventValue))
            chart::drawDot(p, m.point(c.eventDate->seconds, *c.eventValue), chart::dotDiameterForArea(46),
                           color(Palette::orange));
    }
    if (c.threshold && std::isfinite(*c.threshold))
        chart::drawRule(p, m.plot, m.y(*c.threshold), {color(Palette::orange), 1, 3, 4}, L("触发阈值"), axisFont(),
                        color(Palette::orange));
}

void HistoryTrendChartView::paintDynamic(QPainter& p) const
{
    const Geometry g = geometry();
    const chart::PlotMapping m = mapping();
    const HistoryRecord* record = chart_.context.selectedRecord();

    if (chart_.series.size() == 1) {
        p.setFont(readingFont());
        p.setPen(color(chart_.series[0].tint));
        p.drawText(g.header, Qt::AlignRight | Qt::AlignTop, chart_.readingText(0, record));
    } else if (chart_.series.size() >= 2) {
        const QFontMetricsF label(legendFont()), value(legendValueFont());
        double x = g.legend.left();
        for (size_t s = 0; s < chart_.series.size(); ++s) {
            const QColor tint = color(chart_.series[s].tint);
            const double mid = g.legend.center().y();
            chart::drawLine(p, QLineF(x, mid, x + 16, mid), seriesStroke(s, tint));
            x += 16 + 6;
            p.setFont(legendFont());
            p.setPen(colors::secondaryText);
            const QString title = chart_.series[s].title;
            p.drawText(QRectF(x, g.legend.top(), label.horizontalAdvance(title) + 1, g.legend.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, title);
            x += label.horizontalAdvance(title) + 6;
            p.setFont(legendValueFont());
            p.setPen(colors::primaryText);
            const QString reading = chart_.readingText(s, record);
            p.drawText(QRectF(x, g.legend.top(), value.horizontalAdvance(reading) + 1, g.legend.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, reading);
            x += value.horizontalAdvance(reading) + 16;
        }
    }

    if (!record || m.isEmpty()) return;
    p.save();
    p.setClipRect(m.plot.adjusted(-4, -4, 4, 4));
    if (selection_ && selection_->selectedDate()) {
        const double x = m.x(record->time.seconds);
        if (x >= m.plot.left() - 0.5 && x <= m.plot.right() + 0.5)
            chart::drawLine(p, QLineF(x, m.plot.top(), x, m.plot.bottom()), {colors::white(0.25), 1, 0, 0});
    }
    for (size_t s = 0; s < chart_.series.size(); ++s) {
        const std::optional<double> v = chart_.series[s].value(*record);
        if (!v || !std::isfinite(*v)) continue;
        const QPointF at = m.point(record->time.seconds, *v);
        if (at.x() < m.plot.left() - 0.5 || at.x() > m.plot.right() + 0.5) continue;
        chart::drawDot(p, at, chart::dotDiameterForArea(32), color(chart_.series[s].tint));
    }
    p.restore();
}

std::optional<Date> HistoryTrendChartView::timeAt(QPointF point) const
{
    const chart::PlotMapping m = mapping();
    if (m.isEmpty() || !m.plot.contains(point)) return std::nullopt;
    const double seconds = m.xValue(point.x());
    if (!std::isfinite(seconds)) return std::nullopt;
    return Date{seconds};
}

void HistoryTrendChartView::handleHover(std::optional<QPointF> point)
{
    if (!selection_) return;
    Hover next = Hover::idle();
    if (point) {
        if (auto time = timeAt(*point)) {
            const HistoryRecord* r = chart_.context.recordNear(*time);
            next = r ? Hover::sample(r->time) : Hover::gap();
        }
    }
    // Written only on a change: every chart of the tab repaints on each write.
    if (!(selection_->hover() == next)) selection_->setHover(next);
}

void HistoryTrendChartView::handleTap(QPointF point)
{
    if (!selection_) return;
    const auto time = timeAt(point);
    if (!time) return;
    const HistoryRecord* r = chart_.context.recordNear(*time);
    if (!r) return;
    selection_->setPinned(selection_->pinned() == r->time ? std::nullopt : std::optional<Date>(r->time));
}

void HistoryTrendChartView::mouseMoveEvent(QMouseEvent* event)
{
    handleHover(event->position());
    QWidget::mouseMoveEvent(event);
}

void HistoryTrendChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) pressAt_ = event->position();
    QWidget::mousePressEvent(event);
}

void HistoryTrendChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressAt_ &&
        (event->position() - *pressAt_).manhattanLength() <= QApplication::startDragDistance())
        handleTap(event->position());
    pressAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

void HistoryTrendChartView::leaveEvent(QEvent* event)
{
    handleHover(std::nullopt);
    QWidget::leaveEvent(event);
}

bool HistoryTrendChartView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (plotArea().contains(help->pos()))
            QToolTip::showText(help->globalPos(), L("移动指针查看读数，点按可固定时间。"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace ui

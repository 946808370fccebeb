#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;
class QPen;

// Small drawing pieces shared by every chart of the program: a linear mapping between values and a
// plot, strokes with dashes given in points, lines, steps, gradient areas, dots, rules with a note,
// grid lines and axis labels. Each chart composes them in its own paint code.
namespace ui::chart {

// A linear map of an x range and a y range onto a plot rectangle (y grows upwards). A range of no
// width maps everything onto its low edge instead of dividing by zero.
struct PlotMapping {
    QRectF plot;
    double xLow = 0, xHigh = 1;
    double yLow = 0, yHigh = 1;

    double x(double value) const;
    double y(double value) const;
    QPointF point(double xValue, double yValue) const { return {x(xValue), y(yValue)}; }
    // Back from the plot to values (pointer positions).
    double xValue(double px) const;
    double yValue(double py) const;
    bool isEmpty() const { return !(plot.width() > 0 && plot.height() > 0); }
};

// A line's look. Dash lengths are in points (not in pen widths as QPen has them); no dash is solid.
struct Stroke {
    QColor color;
    double width = 1;
    double dashOn = 0, dashOff = 0;
    bool dashed() const { return dashOn > 0 && dashOff > 0; }
};

// A pen with round caps and joins and a miter limit of 10; dashes converted to the pen's units.
QPen strokePen(const Stroke& stroke);

// A straight line. Thin dashed lines are drawn as separate short segments: Qt's own dashes of pens
// narrower than 1 do not keep their lengths.
void drawLine(QPainter& painter, const QLineF& line, const Stroke& stroke);
// Grid lines across the plot: horizontal ones at the given y, vertical ones at the given x.
void drawHorizontalLines(QPainter& painter, const QRectF& plot, const std::vector<double>& ys, const Stroke& stroke);
void drawVerticalLines(QPainter& painter, const QRectF& plot, const std::vector<double>& xs, const Stroke& stroke);

// A polyline through the points in order.
void drawPolyline(QPainter& painter, const QPolygonF& points, const Stroke& stroke);
// Step interpolation: each value holds until the next point's x.
QPolygonF stepPoints(const QPolygonF& points);
// The closed polygon under a line down to a baseline.
QPolygonF areaPolygon(const QPolygonF& line, double baselineY);
// Fills the area under a line down to the baseline with a vertical gradient of the tint, from
// `topAlpha` at `gradientTop` to `bottomAlpha` at `gradientBottom`.
void fillArea(QPainter& painter, const QPolygonF& line, double baselineY, const QColor& tint, double topAlpha,
              double bottomAlpha, double gradientTop, double gradientBottom);

// A filled bar with rounded corners; the radius shrinks for bars too small to hold it. Nothing for an
// empty rectangle.
void drawBar(QPainter& painter, const QRectF& bar, double radius, const QColor& color);

// A filled circle.
void drawDot(QPainter& painter, QPointF centre, double diameter, const QColor& color);
// Symbol sizes given as areas (square points) as a circle's diameter.
double dotDiameterForArea(double area);

// A horizontal rule across the plot with an optional note standing above its right end.
void drawRule(QPainter& painter, const QRectF& plot, double y, const Stroke& stroke, const QString& note = {},
              const QFont& noteFont = {}, const QColor& noteColor = {});

// Text drawn from a kept layout: charts draw the same few labels every second, and laying text out
// again each time costs more than the rest of a chart. Aligned inside the rectangle.
void drawText(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text);

// A label at a position along an axis.
struct AxisLabel {
    double position = 0;  // y for a value axis, x for a time axis, in widget coordinates
    QString text;
    bool operator==(const AxisLabel&) const = default;
};
// Value labels in a column: each centred on its y, held inside the column's top and bottom, aligned
// left or right in the column.
void drawValueLabels(QPainter& painter, const QRectF& column, const std::vector<AxisLabel>& labels, const QFont& font,
                     const QColor& color, Qt::Alignment horizontal = Qt::AlignLeft);
// Time labels in a row: each centred on its x, held inside the row's ends.
void drawTimeLabels(QPainter& painter, const QRectF& row, const std::vector<AxisLabel>& labels, const QFont& font,
                    const QColor& color);

// About `count` round values (1, 2 or 5 times a power of ten apart) from low to high inclusive of
// the multiples inside; nothing for an empty or non-finite range.
std::vector<double> niceTicks(double low, double high, int count);

}  // namespace ui::chart

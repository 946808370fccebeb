#pragma once

#include "ui/kit/ChartKit.h"

#include <QImage>
#include <optional>

namespace ui::chart {

// The area under a trace: a vertical gradient of the tint down to a baseline.
struct TraceArea {
    double baselineY = 0;
    QColor tint;
    double topAlpha = 0, bottomAlpha = 0;
    double gradientTop = 0, gradientBottom = 0;
};

// Draws the area (when given) and then the line of a trace whose points go left to right, as
// fillArea and drawPolyline with round caps and joins do, but laid out by our own scanline code into
// one small image that is drawn once: Qt's antialiased stroker costs several times a whole chart's
// budget for a wide line of sixty points, every second and for every chart. False (nothing drawn)
// when the painter turns or shears, or the points go backwards; the caller then draws as usual.
bool drawTrace(QPainter& painter, const QPolygonF& line, const Stroke& stroke, const std::optional<TraceArea>& area);

// Draws the image pixel for pixel with its top-left corner at a pixel of the painter's device,
// whatever the painter's moves (its device pixel ratio is set to the painter's own). False (nothing
// drawn) when the painter's device transform does more than scale evenly.
bool drawImageAtDevicePixel(QPainter& painter, QPoint devicePixel, QImage& image);

}  // namespace ui::chart

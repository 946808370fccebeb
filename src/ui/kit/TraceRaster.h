#pragma once

#include "ui/kit/ChartKit.h"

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

}  // namespace ui::chart

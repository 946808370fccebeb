/*
 * Lays out and paints a proportional bar. `layout` turns each segment's fraction into a rectangle,
 * placed left to right with a fixed gap between them. `paintSegmentedBar` fills a faint rounded
 * track, clips to it, and fills each rectangle shifted to the track's corner. The widget keeps its
 * segments and height and repaints through that same function, skipping the repaint when a new
 * segment list equals the current one.
 */
#include "ui/kit/SegmentedBar.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ui {

std::vector<SegmentedBar::Piece> SegmentedBar::layout(const std::vector<Segment>& segments, double width, double height)
{
    std::vector<Piece> pieces;
    double x = 0;
    for (const Segment& s : segments) {
        // The negated test also drops NaN fractions, which a plain `<= 0` test would let through.
        if (!(s.fraction > 0)) continue;
        // The gap comes out of each piece so the next one starts at the fraction's full share:
        // fraction 0.5 on width 100 gives a piece 48 wide, and the next starts at 50. Fraction
        // 0.01 gives -1, which is raised to 2.
        const double w = std::max(2.0, s.fraction * width - gap);
        pieces.push_back({QRectF(x, 0, w, height), s.color});
        x += w + gap;
    }
    return pieces;
}

void paintSegmentedBar(QPainter& p, const QRectF& track, const std::vector<SegmentedBar::Segment>& segments)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);
    p.fillPath(capsule, colors::white(0.08));
    // Pieces that run past the end are cut to the capsule's rounded ends, not just its bounding
    // box.
    p.setClipPath(capsule, Qt::IntersectClip);
    for (const auto& piece : SegmentedBar::layout(segments, track.width(), track.height()))
        p.fillRect(piece.rect.translated(track.topLeft()), piece.color);
    p.restore();
}

SegmentedBar::SegmentedBar(std::vector<Segment> segments, QWidget* parent, int height)
    : QWidget(parent), segments_(std::move(segments)), height_(height)
{
    setFixedHeight(height_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedBar::setSegments(std::vector<Segment> segments)
{
    if (segments == segments_) return;
    segments_ = std::move(segments);
    update();
}

void SegmentedBar::setBarHeight(int height)
{
    height_ = height;
    setFixedHeight(height);
    update();
}

void SegmentedBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSegmentedBar(p, QRectF(rect()), segments_);
}

}  // namespace ui

#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <vector>

namespace ui {

// A proportional bar: coloured segments from the left on a faint capsule track. Fractions are not
// normalised; segments that run past the end are clipped.
class SegmentedBar : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        double fraction = 0;  // share of the whole bar, 0…1
        QColor color;
        bool operator==(const Segment&) const = default;
    };
    struct Piece {
        QRectF rect;  // may reach past the track; the track clips it
        QColor color;
    };
    static constexpr int defaultHeight = 10;
    static constexpr double gap = 2;

    // Where each segment lies on a track of the given size. A segment of fraction 0 or less takes no
    // place; any other is at least 2 wide.
    static std::vector<Piece> layout(const std::vector<Segment>& segments, double width, double height);

    explicit SegmentedBar(std::vector<Segment> segments = {}, QWidget* parent = nullptr, int height = defaultHeight);

    void setSegments(std::vector<Segment> segments);
    const std::vector<Segment>& segments() const { return segments_; }
    // Callers with small meters pass a lower track (the panel and the fan rows use 6).
    void setBarHeight(int height);

    QSize sizeHint() const override { return {120, height_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Segment> segments_;
    int height_;
};

// The same bar painted into any rectangle (lists and charts that draw their own rows).
void paintSegmentedBar(QPainter& painter, const QRectF& track, const std::vector<SegmentedBar::Segment>& segments);

}  // namespace ui

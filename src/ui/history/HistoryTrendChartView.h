#pragma once

#include "history/HistoryTrendChart.h"
#include "ui/kit/ChartKit.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class HistoryChartSelection;

namespace ui {

// One chart card of the history tab: title with the selected reading (or a legend), and the plot
// with hover read-out and click-to-pin. Everything that does not follow the pointer (card, axes,
// series, event marks) is drawn once into a cached layer, so a pointer move repaints only the
// readings, the selection line and the dots.
class HistoryTrendChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 16;
    static constexpr int spacing = 12;

    explicit HistoryTrendChartView(HistoryTrendChart chart, QWidget* parent = nullptr);

    const HistoryTrendChart& chart() const { return chart_; }
    // The plot's frame (axes included), which is `chart().plotHeight()` high, and the area the
    // series are drawn in, in widget coordinates.
    QRectF plotFrame() const;
    QRectF plotArea() const;
    // The x of a time in the plot, for tests and tools.
    double xOf(Date time) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The pointer handlers: the new hover state for a point (idle outside the plot), and the pin a
    // click there gives (unchanged when no record is near).
    void handleHover(std::optional<QPointF> point);
    void handleTap(QPointF point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Geometry {
        QRectF header, legend, frame, plot, valueLabels, timeLabels;
    };
    Geometry geometry() const;
    chart::PlotMapping mapping() const;
    int fixedHeight() const;
    void paintStatic(QPainter& p) const;
    void paintSeries(QPainter& p, const chart::PlotMapping& m) const;
    void paintDynamic(QPainter& p) const;
    std::optional<Date> timeAt(QPointF point) const;

    HistoryTrendChart chart_;
    QPointer<HistoryChartSelection> selection_;
    QPixmap staticLayer_;
    std::optional<QPointF> pressAt_;
};

}  // namespace ui

#pragma once

#include "monitor/History.h"
#include "platform/Date.h"
#include "ui/Theme.h"

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

// A small moving chart: one or more traces of timestamped samples over a window of time that ends at
// the newest sample (not at the clock, so it stands still when sampling stops), with a faint grid,
// an optional value scale on the right and a time row below.
struct LiveChart {
    struct Trace {
        std::vector<Sample> samples;  // oldest first
        QColor tint;
    };
    std::vector<Trace> traces;  // the first is the primary trace
    double top = 1, bottom = 0;
    double height = 60;      // the canvas's height
    double timeWindow = 60;  // seconds
    std::function<QString(double)> formatValue;  // none: no scale labels
    double scaleWidth = 0;
    bool accessibilityTextSize = ui::accessibilityTextSize();  // hides the time row and the scale

    // The newest date among the traces' last samples; none when every trace is empty.
    std::optional<Date> latestDate() const;
};

// Where everything of the canvas lies.
struct LiveChartGeometry {
    QRectF plot;                 // the canvas inset by 7; nothing is drawn when it is empty
    std::vector<double> gridYs;  // top, middle and bottom of the plot
    std::vector<double> gridXs;  // 0, 1/3, 2/3 and the whole of the plot's width
    struct Trace {
        QPolygonF points;
        QColor tint;
        bool primary = false;
        bool fillsArea = false;          // primary with two points or more
        std::optional<QPointF> endDot;  // primary: always; secondary: only with a single point
    };
    std::vector<Trace> traces;  // none without a latest date
    bool drawsNothing() const { return !(plot.width() > 0 && plot.height() > 0); }
};

LiveChartGeometry liveChartGeometry(const LiveChart& chart, const QRectF& canvas);

// Where the canvas and the texts around it lie in a chart of the given width.
struct LiveChartLayout {
    QRectF canvas;
    bool showsPlaceholder = false;  // "正在记录…" over the canvas
    bool showsTimeRow = false;
    QRectF timeRow;             // already padded 7 on both ends
    QString timeAgoText;        // "60 秒前"
    bool showsScale = false;
    QRectF scale;
    std::array<QString, 3> scaleTexts;  // top, middle, bottom
    double totalHeight = 0;
};

LiveChartLayout liveChartLayout(const LiveChart& chart, double width);

// Paints a whole chart (canvas, grid, traces and texts) with its top-left corner at the origin.
void paintLiveChart(QPainter& painter, const LiveChart& chart, const LiveChartLayout& layout);

// A percentage or other single series: the scale comes from `maxValue` or the samples.
struct Sparkline {
    std::vector<Sample> samples;
    QColor tint;
    std::optional<double> maxValue;
    double minValue = 0;
    double height = 60;
    double timeWindow = 60;
    std::function<QString(double)> formatValue;

    LiveChart chart() const;
};

// Download (blue, primary) and upload (orange, dashed) rates on one axis scaled in 1024 steps.
struct ThroughputChart {
    std::vector<Sample> down, up;
    double timeWindow = 60;

    static constexpr double height = 64;
    LiveChart chart() const;
};

// The widget that shows a live chart; its height follows the chart's.
class LiveChartView : public QWidget {
    Q_OBJECT
public:
    explicit LiveChartView(QWidget* parent = nullptr);
    explicit LiveChartView(LiveChart chart, QWidget* parent = nullptr);

    void setChart(LiveChart chart);
    void setChart(const Sparkline& sparkline) { setChart(sparkline.chart()); }
    void setChart(const ThroughputChart& throughput) { setChart(throughput.chart()); }
    const LiveChart& chart() const { return chart_; }
    const LiveChartLayout& chartLayout() const { return layout_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    LiveChart chart_;
    LiveChartLayout layout_;
};

}  // namespace ui

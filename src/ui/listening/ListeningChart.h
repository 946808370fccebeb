#pragma once

#include "listening/ListeningReport.h"
#include "ui/listening/ListeningChartModel.h"

#include <QTimeZone>
#include <QWidget>
#include <optional>

class QPushButton;

namespace ui {
class TextLabel;
}

namespace ui::listening {

// The bars of the daily-listening chart with their value axis; a click chooses the x value under it.
class ListeningChartPlot : public QWidget {
    Q_OBJECT
public:
    explicit ListeningChartPlot(QWidget* parent = nullptr);
    void setView(const ListeningChartView& view);
    // Where the bars are drawn (the axis labels take the rest), and the x value (bar units) at a
    // point of the widget.
    QRectF barArea() const;
    double xValueAt(double px) const;
    QSize sizeHint() const override;

signals:
    void clicked(double x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double labelColumnWidth() const;
    ListeningChartView view_;
};

// "每日聆听": the title, the readout of the 30-day total or the chosen day, the bars and the first and
// last dates, and the hint below. The chart keeps only the chosen x value; the rest comes from the
// summary and the report's zone it was made with.
class ListeningChart : public QWidget {
    Q_OBJECT
public:
    ListeningChart(::listening::ListeningSummary summary, QTimeZone zone, QWidget* parent = nullptr);

    std::optional<double> selection() const { return selection_; }
    void setSelection(std::optional<double> selection);
    const ListeningChartView& view() const { return view_; }
    ListeningChartPlot* plot() const { return plot_; }

private:
    void refresh();

    ::listening::ListeningSummary summary_;
    QTimeZone zone_;
    std::optional<double> selection_;
    ListeningChartView view_;
    TextLabel* caption_ = nullptr;
    TextLabel* value_ = nullptr;
    QPushButton* total_ = nullptr;
    ListeningChartPlot* plot_ = nullptr;
    TextLabel* firstDate_ = nullptr;
    TextLabel* lastDate_ = nullptr;
};

}  // namespace ui::listening

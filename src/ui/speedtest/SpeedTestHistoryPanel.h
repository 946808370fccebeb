#pragma once

#include "speedtest/SpeedTestHistory.h"
#include "ui/speedtest/SpeedTestTexts.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace ui::speedtab {

// The newest results of a route as a download band with its line and dashed upload segments.
class SpeedTrendChart : public QWidget {
    Q_OBJECT
public:
    explicit SpeedTrendChart(QWidget* parent = nullptr);
    void setPoints(std::vector<TrendPoint> points);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TrendPoint> points_;
};

// The stored results of one route: chart, averages per network, rows with retest and delete.
class SpeedTestHistoryPanel : public QWidget {
    Q_OBJECT
public:
    SpeedTestHistoryPanel(speedtest::SpeedTestHistory& history, NetworkTestRoute route,
                          std::function<void(const SpeedTestRecord&)> onRetest, QWidget* parent = nullptr);

    void setRoute(NetworkTestRoute route);
    void setCanRetest(bool canRetest);
    bool showingAll() const { return showingAll_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* recordRow(const SpeedTestRecord& record);
    QWidget* recordContent(const SpeedTestRecord& record, bool wide);

    speedtest::SpeedTestHistory& history_;
    NetworkTestRoute route_;
    std::function<void(const SpeedTestRecord&)> onRetest_;
    bool canRetest_ = true;
    bool showingAll_ = false;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace ui::speedtab

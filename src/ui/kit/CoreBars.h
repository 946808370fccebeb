#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <vector>

namespace ui {

// One small bar per logical core with the core's number below it, coloured by load.
class CoreBars : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnSpacing = 6;
    static constexpr int areaHeight = 30;
    static constexpr int labelSpacing = 5;

    // The load colour: green below 0.5, yellow below 0.8, the system red from 0.8.
    static QColor loadColor(double value);
    // The bar inside a column's bar area: anchored to the bottom, inset 1 from the sides and the
    // bottom, at least 1 high; empty (track only) for a load of 0 or less or not a number.
    static QRectF barRect(double value, const QRectF& area);

    explicit CoreBars(std::vector<double> values = {}, QWidget* parent = nullptr);
    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return values_; }

private:
    std::vector<double> values_;
    std::vector<class CoreColumn*> columns_;
};

}  // namespace ui

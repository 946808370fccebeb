#pragma once

#include "ui/health/HealthViewModels.h"

#include <QWidget>

class QPainter;
class QRectF;

namespace ui {

// The row's height at `width`: the taller of the tile, the title with its value (at most two lines)
// and the badge.
double healthItemRowHeight(const HealthItemRowModel& row, double width);
// Tile, title, value and badge inside `rect` (its height from healthItemRowHeight).
void paintHealthItemRow(QPainter& p, const QRectF& rect, const HealthItemRowModel& row);

// One item of a report as a row; it never shows the item's advice.
class HealthItemRow : public QWidget {
    Q_OBJECT
public:
    explicit HealthItemRow(const HealthItem& item, QWidget* parent = nullptr);

    const HealthItemRowModel& model() const { return model_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HealthItemRowModel model_;
};

}  // namespace ui

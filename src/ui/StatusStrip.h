#pragma once

#include "ui/LabelRenderer.h"
#include "ui/MenuBarItem.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace ui {

// Where the desktop's tray host draws no label: a small strip that shows the label line and opens
// the panel on a click. It behaves like a panel of its own (see PanelWindow): at the top right below
// any top panel, in a band it reserves so maximised windows keep clear of it.
class StatusStrip : public QWidget {
    Q_OBJECT
public:
    explicit StatusStrip(QWidget* parent = nullptr);

    // Every item keeps the place and width of its `guide` item (its widest text), so nothing moves
    // while the numbers change.
    void setRuns(const std::vector<LabelRun>& runs, const std::vector<LabelRun>& guide = {});
    const std::vector<LabelRun>& runs() const { return runs_; }
    // Each item's rectangle in the strip, as drawn.
    std::vector<QRectF> itemRects() const;
    // Puts the strip at the top right of the primary screen's free area and reserves its band.
    void placeAtTopRight();

    std::function<void(QPoint)> onClick;
    // Times the strip drew its line afresh (shaping the text, tinting the symbols); a repaint
    // without a new line only copies the picture.
    int renderCount() const { return renderCount_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    QSize stripSize() const;

    QFont font_;
    QPixmap picture_;  // the whole strip as drawn for the current line, size and pixel ratio
    int renderCount_ = 0;
    std::vector<LabelRun> runs_;
    std::vector<LabelRun> guide_;
    LabelSlots slots_;
    QRect reserved_;  // the rectangle whose band is reserved, empty when none
};

}  // namespace ui

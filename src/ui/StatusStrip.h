#pragma once

#include "ui/MenuBarItem.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace ui {

// Where the desktop has no tray host for our item: a small frameless strip at the top right of the
// screen that shows the label line and opens the panel on a click.
class StatusStrip : public QWidget {
    Q_OBJECT
public:
    explicit StatusStrip(QWidget* parent = nullptr);

    // The strip is as wide as the wider of the line and its `guide`, so it keeps its place while the
    // numbers change.
    void setRuns(const std::vector<LabelRun>& runs, const std::vector<LabelRun>& guide = {});
    const std::vector<LabelRun>& runs() const { return runs_; }
    // Keeps the strip in the top-right corner of the available screen area.
    void placeAtTopRight();

    std::function<void(QPoint)> onClick;
    // Times the strip drew its line afresh (shaping the text, tinting the symbols); a repaint
    // without a new line only copies the picture.
    int renderCount() const { return renderCount_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void render();

    QFont font_;
    QPixmap picture_;  // the whole strip as drawn for the current line, size and pixel ratio
    int renderCount_ = 0;
    std::vector<LabelRun> runs_;
    std::vector<LabelRun> guide_;
    QSize guideSize_;    // measured when the guide changes, not at every new reading
    QSize contentSize_;  // the wider of the line and the guide
};

}  // namespace ui

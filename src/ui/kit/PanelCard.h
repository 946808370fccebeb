#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// A plain dark rounded panel that blocks of a page sit on (no header, no border).
class PanelCard : public QWidget {
    Q_OBJECT
public:
    explicit PanelCard(double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QColor fill_;
};

// A one-pixel separator line across its parent's width.
QWidget* makeDivider(QWidget* parent = nullptr);

}  // namespace ui

#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

namespace ui {

// A filled circle in one colour; repaints only when the colour changes.
class Dot : public QWidget {
public:
    Dot(int diameter, QWidget* parent) : QWidget(parent) { setFixedSize(diameter, diameter); }
    void setColor(const QColor& c)
    {
        if (c == color_) return;
        color_ = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

}  // namespace ui

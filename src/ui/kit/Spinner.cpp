/*
 * Draws a three-quarter arc that a looping animation turns once every 900 ms. Each new animation
 * value triggers a repaint, and `paintEvent` reads the arc's start angle from the animation's
 * current value. The animation runs only between a show event and the next hide event.
 */
#include "ui/kit/Spinner.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace ui {

Spinner::Spinner(int size, QWidget* parent) : Spinner(size, colors::secondaryText, parent) {}

Spinner::Spinner(int size, const QColor& tint, QWidget* parent)
    : QWidget(parent), size_(size), tint_(tint), turn_(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    // A loop count of -1 repeats until stopped, which the hide event does.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

bool Spinner::isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

void Spinner::showEvent(QShowEvent*) { turn_->start(); }
void Spinner::hideEvent(QHideEvent*) { turn_->stop(); }

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is an eighth of the size but never thinner than 1.5: size 24 gives 3. Insetting by
    // the pen width keeps the round caps inside the widget.
    const double w = std::max(1.5, size_ / 8.0);
    p.setPen(QPen(tint_, w, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    // Qt arc angles are in sixteenths of a degree, and a negative start makes the arc turn
    // clockwise as the value grows.
    p.drawArc(r, int(-turn_->currentValue().toDouble() * 16), 270 * 16);
}

}  // namespace ui

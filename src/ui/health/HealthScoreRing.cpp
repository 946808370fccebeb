/*
 * Draws the overall score as a ring gauge: a faint full track, a coloured arc clockwise from the
 * top for the given fraction, and the number with its caption in the middle. paintHealthScoreRing
 * is a free function, so the share card and the HealthScoreRing widget draw the same way. The
 * widget keeps progress_ as the fraction now drawn. Its first show and any later score change
 * animate progress_ toward healthRingFraction of the score. When the ring is not animated or
 * motion is reduced, fraction() ignores progress_ and reads the score directly.
 */
#include "ui/health/HealthScoreRing.h"

#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/health/HealthViewModels.h"
#include "ui/kit/Motion.h"

#include <QConicalGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace ui {

// For example 85 gives 0.85, 120 gives 1.0, and −5 gives 0.
double healthRingFraction(int score) { return std::clamp(score, 0, 100) / 100.0; }

void paintHealthScoreRing(QPainter& p, const QRectF& square, int score, double fraction)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double size = std::min(square.width(), square.height());
    // The stroke is 8 % of the side. The circle is inset by the stroke width so the stroke stays
    // inside the square: a 120 side gives w = 9.6 and a 110.4 diameter.
    const double w = 0.08 * size;
    const QPointF centre = square.center();
    const QRectF circle(centre.x() - (size - w) / 2, centre.y() - (size - w) / 2, size - w, size - w);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colors::white(0.08), w, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle);

    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction > 0) {
        const QColor k = healthScoreColor(score);
        // Qt's conical gradient runs counter-clockwise from its angle; the arc runs clockwise from
        // the top, so the full colour sits at the gradient's start. The start is turned back by the
        // round cap's reach, so the cap before the top takes the faint colour, not the full one.
        const double capDegrees = (w / 2) / (circle.width() / 2) * 180 / M_PI;
        QConicalGradient gradient(centre, 90 + capDegrees);
        gradient.setColorAt(0, k);
        gradient.setColorAt(1, colors::withAlpha(k, 0.5));
        p.setPen(QPen(QBrush(gradient), w, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree and a negative span runs clockwise. A
        // fraction of 0.85 gives a span of −4896.
        p.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }

    // Both fonts scale with the ring: the number at 32 % of the side and the caption at 9 % (at
    // least 1 pixel), the two stacked and centred as a pair.
    QFont number = typeface(int(std::lround(0.32 * size)), QFont::Bold);
    QFont caption = textFont(TextStyle::caption);
    caption.setPixelSize(std::max(1, int(std::lround(0.09 * size))));
    const QFontMetricsF nm(number);
    const QFontMetricsF cm(caption);
    const double total = nm.height() + cm.height();
    const double top = centre.y() - total / 2;
    p.setPen(Qt::white);
    p.setFont(number);
    p.drawText(QRectF(square.left(), top, square.width(), nm.height()), Qt::AlignCenter, QString::number(score));
    p.setPen(colors::secondaryText);
    p.setFont(caption);
    p.drawText(QRectF(square.left(), top + nm.height(), square.width(), cm.height()), Qt::AlignCenter, L("综合得分"));
    p.restore();
}

HealthScoreRing::HealthScoreRing(int score, int size, bool animated, QWidget* parent)
    : QWidget(parent), score_(score), size_(size), animated_(animated)
{
    setFixedSize(size, size);
}

double HealthScoreRing::fraction() const
{
    return animated_ && !reduceMotion() ? progress_ : healthRingFraction(score_);
}

void HealthScoreRing::setScore(int score)
{
    if (score == score_) return;
    score_ = score;
    // Before the first show only the score is stored; showEvent starts the fill from 0.
    if (shown_) moveTo(healthRingFraction(score_));
    update();
}

void HealthScoreRing::showEvent(QShowEvent*)
{
    // Only the first show animates, so hiding and showing again does not replay the fill.
    if (shown_) return;
    shown_ = true;
    moveTo(healthRingFraction(score_));
}

void HealthScoreRing::moveTo(double target)
{
    // A running animation is stopped so its valueChanged cannot overwrite the jump to the target.
    if (!animated_ || reduceMotion()) {
        if (animation_) animation_->stop();
        progress_ = target;
        update();
        return;
    }
    // The animation is made once, on first use, as a child of the widget.
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(650);
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            progress_ = v.toDouble();
            update();
        });
    }
    animation_->stop();
    // Starting from the drawn progress means a score change in mid-fill continues from where the
    // arc is, without jumping.
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

void HealthScoreRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintHealthScoreRing(p, QRectF(rect()), score_, fraction());
}

}  // namespace ui

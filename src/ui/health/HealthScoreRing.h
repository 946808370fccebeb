#pragma once

#include <QWidget>

class QPainter;
class QRectF;
class QVariantAnimation;

namespace ui {

// The drawn share of the ring's arc for a score: clamped to 0…100.
double healthRingFraction(int score);
// Track, arc up to `fraction` in the score's colour (from half to full strength, clockwise from the
// top) and the score with "综合得分" in the middle, inside `square`.
void paintHealthScoreRing(QPainter& p, const QRectF& square, int score, double fraction);

// The overall score as a ring gauge. An animated ring fills to its score in 0.65 s when first shown
// and moves from the old fill to the new one when the score changes (at once under reduce motion).
class HealthScoreRing : public QWidget {
    Q_OBJECT
public:
    HealthScoreRing(int score, int size, bool animated, QWidget* parent = nullptr);

    int score() const { return score_; }
    void setScore(int score);
    // The fraction of the arc now drawn.
    double fraction() const;

    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void moveTo(double target);

    int score_;
    int size_;
    bool animated_;
    bool shown_ = false;
    double progress_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace ui

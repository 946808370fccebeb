#pragma once

#include <QColor>
#include <QWidget>
#include <array>

class QPainter;
class QVariantAnimation;

namespace ui::listening {

// One moment of the headphones emblem's 2.8-second cycle: two pulses of the symbol, one per ring,
// then rest from 1.81 s on.
struct EmblemFrame {
    struct Ring {
        double diameter = 0;
        double lineWidth = 1;
        double opacity = 0;
        double scale = 1;
        QColor color;
    };
    std::array<Ring, 3> rings;
    double symbolScale = 1;
    double symbolRotation = 0;  // degrees, clockwise
    double symbolOffsetY = 0;   // negative is upwards
};

inline constexpr double emblemCycle = 2.8;

// A raised-cosine pulse of length `length` that starts at `start`: 0 outside it, 1 at its middle.
double emblemPulse(double time, double start, double length);
EmblemFrame emblemFrame(double time);

// Whether the emblem moves: not when the user asked for less motion, not while the application is
// not the active one, not while the emblem can't be seen.
bool emblemAnimates(bool reduceMotion, bool applicationActive, bool visible);

// The animated headphones emblem at the top of the empty listening tab; decoration only.
class ListeningEmblem : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 74;
    // The outer ring swells past the square at its peak; the widget leaves room for it.
    static constexpr int overflow = 4;

    explicit ListeningEmblem(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {side + 2 * overflow, side + 2 * overflow}; }

    bool isAnimating() const;
    double time() const { return time_; }
    // Looks again at the reduce-motion setting and the application's state.
    void updateMotion();
    // One frame drawn centred in `box`.
    static void paintFrame(QPainter& painter, const QRectF& box, double time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* animation_;
    double time_ = 0;
};

}  // namespace ui::listening

#include "ui/listening/ListeningEmblem.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/kit/Motion.h"

#include <QGuiApplication>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace ui::listening {

double emblemPulse(double time, double start, double length)
{
    const double phase = (time - start) / length;
    if (!(phase >= 0 && phase < 1)) return 0;
    return (1 - std::cos(2 * M_PI * phase)) / 2;
}

EmblemFrame emblemFrame(double t)
{
    EmblemFrame f;
    const double p1 = emblemPulse(t, 0, 0.85), p2 = emblemPulse(t, 0.6, 0.8);
    const PaletteColor tints[3] = {Palette::green, Palette::purple, Palette::blue};
    for (int i = 0; i < 3; ++i) {
        const double q = emblemPulse(t, 0.12 + 0.22 * i, 1.25);
        f.rings[size_t(i)] = {49.0 + 12 * i, 1 + 0.35 * q, 0.45 - 0.08 * i + 0.38 * q, 1 + 0.09 * q, color(tints[i])};
    }
    f.symbolScale = 1 + 0.065 * p1;
    f.symbolRotation = 3 * p2 - 5 * p1;
    f.symbolOffsetY = -1.6 * p1;
    return f;
}

bool emblemAnimates(bool reduceMotion, bool applicationActive, bool visible)
{
    return !reduceMotion && applicationActive && visible;
}

ListeningEmblem::ListeningEmblem(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    setAccessibleName(QString());
    animation_->setStartValue(0.0);
    animation_->setEndValue(emblemCycle);
    animation_->setDuration(int(emblemCycle * 1000));
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        time_ = v.toDouble();
        update();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ListeningEmblem::updateMotion);
}

bool ListeningEmblem::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

void ListeningEmblem::updateMotion()
{
    const bool run = emblemAnimates(reduceMotion(), QGuiApplication::applicationState() == Qt::ApplicationActive,
                                    isVisible());
    if (run == isAnimating()) return;
    if (run) {
        animation_->start();
    } else {
        animation_->stop();
        time_ = 0;  // at rest
        update();
    }
}

void ListeningEmblem::showEvent(QShowEvent*) { updateMotion(); }
void ListeningEmblem::hideEvent(QHideEvent*) { updateMotion(); }

void ListeningEmblem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFrame(p, QRectF(rect()), time_);
}

void ListeningEmblem::paintFrame(QPainter& p, const QRectF& box, double time)
{
    const EmblemFrame f = emblemFrame(time);
    const QPointF centre = box.center();
    for (const EmblemFrame::Ring& ring : f.rings) {
        p.save();
        p.translate(centre);
        p.scale(ring.scale, ring.scale);
        QPen pen(colors::withAlpha(ring.color, ring.opacity), ring.lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const double r = ring.diameter / 2;
        p.drawEllipse(QPointF(0, 0), r, r);
        p.restore();
    }
    // The symbol at the size of a 28-point glyph.
    const int size = int(std::lround(28 * textScale));
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPixmap symbol = symbolPixmap(QStringLiteral("headphones"), size, color(Palette::green), ratio);
    p.save();
    p.translate(centre + QPointF(0, f.symbolOffsetY));
    p.rotate(f.symbolRotation);
    p.scale(f.symbolScale, f.symbolScale);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRectF(-size / 2.0, -size / 2.0, size, size), symbol, QRectF(symbol.rect()));
    p.restore();
}

}  // namespace ui::listening

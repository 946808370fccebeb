/*
 * Shows the progress of a running check: a ring whose green arc grows with the share of steps
 * passed, above a list of steps marked done, running or ahead. setCheckingIndex is the entry
 * point. It turns the index into the ring's fraction and hands the index to the list, which
 * rebuilds its rows through healthStepRows. Both inner widgets animate only while visible: the
 * ring pulses the symbol's opacity and the list spins the running step's arc. Hiding stops those
 * animations and showing starts them again.
 */
#include "ui/health/HealthCheckingView.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/health/HealthViewModels.h"
#include "ui/kit/Motion.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace ui {

// The ring of the running check, with a pulsing stethoscope (still under reduce motion).
class HealthCheckingRing : public QWidget {
public:
    explicit HealthCheckingRing(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(150, 150);
        move_ = new QVariantAnimation(this);
        move_->setDuration(250);
        move_->setEasingCurve(QEasingCurve::InOutCubic);
        connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            fraction_ = v.toDouble();
            update();
        });
        // Opacity goes 1 → 0.45 → 1 over 1.4 s and repeats for as long as it runs (loop count −1).
        pulse_ = new QVariantAnimation(this);
        pulse_->setDuration(1400);
        pulse_->setKeyValueAt(0, 1.0);
        pulse_->setKeyValueAt(0.5, 0.45);
        pulse_->setKeyValueAt(1, 1.0);
        pulse_->setLoopCount(-1);
        connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            symbolOpacity_ = v.toDouble();
            update();
        });
    }

    double fraction() const { return fraction_; }

    void setFraction(double target)
    {
        // Stopping first means a new target starts from the value shown now, not from where the
        // previous animation would have ended.
        move_->stop();
        // With reduced motion or while hidden, the ring jumps straight to the target rather than
        // animating unseen.
        if (reduceMotion() || !isVisible()) {
            fraction_ = target;
            update();
            return;
        }
        move_->setStartValue(fraction_);
        move_->setEndValue(target);
        move_->start();
    }

protected:
    void showEvent(QShowEvent*) override
    {
        if (!reduceMotion()) pulse_->start();
    }
    void hideEvent(QHideEvent*) override
    {
        pulse_->stop();
        // Resetting here means a later show under reduced motion, which starts no pulse, draws the
        // symbol fully opaque.
        symbolOpacity_ = 1;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = 12;
        // Inset by half the 12-px pen width so the stroke stays inside the 150-px widget.
        const QRectF circle = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colors::white(0.08), w));
        p.drawEllipse(circle);
        if (fraction_ > 0) {
            p.setPen(QPen(color(Palette::green), w, Qt::SolidLine, Qt::RoundCap));
            // Qt angles are in 1/16 degree. The arc starts at 12 o'clock (90 × 16), and a negative
            // span runs clockwise. The fraction is capped at 1, so 0.4 gives a span of −2304.
            p.drawArc(circle, 90 * 16, -int(std::lround(std::min(fraction_, 1.0) * 360 * 16)));
        }
        const int symbol = 44;
        p.setOpacity(symbolOpacity_);
        p.drawPixmap(QPointF((width() - symbol) / 2.0, (height() - symbol) / 2.0),
                     symbolPixmap(QStringLiteral("stethoscope"), symbol, color(Palette::green), devicePixelRatioF()));
    }

private:
    QVariantAnimation* move_;
    QVariantAnimation* pulse_;
    double fraction_ = 0;
    double symbolOpacity_ = 1;
};

// The steps, each with its mark: done, running (a spinner) or ahead.
class HealthStepList : public QWidget {
public:
    HealthStepList(const QStringList& steps, QWidget* parent) : QWidget(parent), steps_(steps)
    {
        // One turn (0 → 360°) every 0.9 s, repeated until stopped.
        spin_ = new QVariantAnimation(this);
        spin_->setStartValue(0.0);
        spin_->setEndValue(360.0);
        spin_->setDuration(900);
        spin_->setLoopCount(-1);
        connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            angle_ = v.toDouble();
            update();
        });
        // Builds the rows at once. The spinner does not start yet because the widget is not
        // visible; showEvent starts it.
        setIndex(0);
    }

    void setIndex(int index)
    {
        rows_ = healthStepRows(steps_, index);
        const bool running = std::any_of(rows_.begin(), rows_.end(),
                                         [](const auto& r) { return r.icon == HealthStepRowModel::Icon::running; });
        // A running step starts the spinner only while visible. If the widget is hidden, the
        // spinner stays as hideEvent left it, stopped.
        if (running && isVisible()) {
            if (spin_->state() != QAbstractAnimation::Running) spin_->start();
        } else if (!running) {
            spin_->stop();
        }
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(textFont(TextStyle::subheadline));
        double width = 0;
        for (const auto& r : rows_) width = std::max(width, fm.horizontalAdvance(r.text));
        // Width is the 20-px icon column, a 10-px gap, the widest text and 2 px. Height is the
        // rows plus 12-px gaps between them; for example, five 20-px rows give 100 + 48 = 148.
        return QSize(int(std::ceil(iconWidth + 10 + width)) + 2, int(std::ceil(rows_.size() * rowHeight() + 12 * (rows_.size() - 1))));
    }

protected:
    // Rebuilds the same state from the rows so a running step's spinner restarts on show.
    void showEvent(QShowEvent*) override { setIndex(currentIndex()); }
    void hideEvent(QHideEvent*) override { spin_->stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = textFont(TextStyle::subheadline);
        const QFontMetricsF fm(f);
        p.setFont(f);
        double y = 0;
        const int icon = textPixelSize(TextStyle::subheadline);
        for (const auto& r : rows_) {
            const double mid = y + rowHeight() / 2;
            const QRectF iconRect((iconWidth - icon) / 2.0, mid - icon / 2.0, icon, icon);
            switch (r.icon) {
            case HealthStepRowModel::Icon::done:
                p.drawPixmap(iconRect.topLeft(), symbolPixmap(QStringLiteral("checkmark.circle.fill"), icon,
                                                              color(Palette::green), devicePixelRatioF()));
                break;
            case HealthStepRowModel::Icon::running: {
                p.setPen(QPen(colors::secondaryText, 2, Qt::SolidLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                // A 270° arc whose start angle follows the animation, giving the spinning mark.
                p.drawArc(iconRect.adjusted(2, 2, -2, -2), int(-angle_ * 16), 270 * 16);
                break;
            }
            case HealthStepRowModel::Icon::ahead:
                p.drawPixmap(iconRect.topLeft(), symbolPixmap(QStringLiteral("circle"), icon, colors::tertiaryText,
                                                              devicePixelRatioF()));
                break;
            }
            p.setPen(r.primary ? colors::primaryText : colors::secondaryText);
            // Places the baseline so the text's line box is centred on the row's midline.
            p.drawText(QPointF(iconWidth + 10, mid - fm.height() / 2 + fm.ascent()), r.text);
            y += rowHeight() + 12;
        }
    }

private:
    static constexpr int iconWidth = 20;
    // At least 20 px, so the 20-px icons fit even with small fonts.
    double rowHeight() const { return std::max(20.0, QFontMetricsF(textFont(TextStyle::subheadline)).height()); }
    int currentIndex() const
    {
        // Gives the first step not yet done, or the row count when all are done. That is the index
        // setIndex needs to rebuild the same marks.
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].icon != HealthStepRowModel::Icon::done) return int(i);
        return int(rows_.size());
    }

    QStringList steps_;
    std::vector<HealthStepRowModel> rows_;
    QVariantAnimation* spin_;
    double angle_ = 0;
};

HealthCheckingView::HealthCheckingView(const QStringList& steps, QWidget* parent)
    : QWidget(parent), steps_(steps), ring_(new HealthCheckingRing(this)), list_(new HealthStepList(steps, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 30, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(ring_, 0, Qt::AlignHCenter);
    layout->addWidget(list_, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void HealthCheckingView::setCheckingIndex(int index)
{
    index_ = index;
    // For example, 5 steps at index 2 give 0.4, and index 5 fills the ring. With no steps the ring
    // is full.
    ring_->setFraction(steps_.isEmpty() ? 1.0 : double(index) / double(steps_.size()));
    list_->setIndex(index);
}

double HealthCheckingView::ringFraction() const { return ring_->fraction(); }

}  // namespace ui

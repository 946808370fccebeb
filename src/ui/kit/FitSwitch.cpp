#include "ui/kit/FitSwitch.h"

#include <QEvent>

namespace ui {

FitSwitch::FitSwitch(QWidget* wide, QWidget* narrow, QWidget* parent)
    : QWidget(parent), wide_(wide), narrow_(narrow)
{
    wide_->setParent(this);
    narrow_->setParent(this);
    narrow_->hide();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool FitSwitch::fits(int width) const { return wide_->minimumSizeHint().width() <= width; }

int FitSwitch::heightOf(const QWidget* w, int width)
{
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : -1;
    return h > 0 ? h : w->sizeHint().height();
}

QSize FitSwitch::sizeHint() const { return {wide_->sizeHint().width(), heightOf(wide_, wide_->sizeHint().width())}; }

QSize FitSwitch::minimumSizeHint() const
{
    // As narrow as the narrow form allows; the height is the narrow form's at that width.
    const int w = narrow_->minimumSizeHint().width();
    return {w, heightOf(narrow_, w)};
}

int FitSwitch::heightForWidth(int width) const { return heightOf(fits(width) ? wide_ : narrow_, width); }

void FitSwitch::arrange()
{
    const bool wide = fits(width());
    QWidget* shown = wide ? wide_ : narrow_;
    (wide ? narrow_ : wide_)->hide();
    shown->setGeometry(rect());
    shown->show();
    if (wide != wideShown_) {
        wideShown_ = wide;
        updateGeometry();
    }
}

void FitSwitch::resizeEvent(QResizeEvent*) { arrange(); }

bool FitSwitch::event(QEvent* event)
{
    // A change of the content's size (a longer text, a font) may change which form fits.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

}  // namespace ui

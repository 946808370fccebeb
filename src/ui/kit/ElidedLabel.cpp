#include "ui/kit/ElidedLabel.h"

#include <QPainter>

namespace ui {

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                         Qt::TextElideMode mode)
    : QWidget(parent), text_(text), color_(color), mode_(mode)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color)
{
    if (color == color_) return;
    color_ = color;
    update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, mode_, width()); }

QSize ElidedLabel::sizeHint() const
{
    QFontMetrics m = fontMetrics();
    return {m.horizontalAdvance(text_) + 1, m.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    QFontMetrics m = fontMetrics();
    return {std::min(sizeHint().width(), m.horizontalAdvance(QStringLiteral("…")) * 4), m.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(color_);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace ui

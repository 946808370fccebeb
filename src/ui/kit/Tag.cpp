/*
 * Paints a short text centred on a capsule whose corner radius is half its height. The size comes
 * from the font: the text's advance plus 16 pixels across, and the line height plus 6 down.
 * Changing the text calls `updateGeometry` so layouts ask for that size again.
 */
#include "ui/kit/Tag.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

Tag::Tag(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    setFont(textFont(TextStyle::caption2, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Tag::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

QSize Tag::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text_) + 16, fm.height() + 6};
}

void Tag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, colors::white(0.10));
    // Takes the widget palette's window-text colour, so the caption follows whatever palette the
    // widget inherits.
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter, text_);
}

}  // namespace ui

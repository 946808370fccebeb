/*
 * Wraps QLabel so its text is always plain, single-line rows keep a fixed height, and long lines
 * can end in an ellipsis. The size hints raise the height to a line height cached from the theme's
 * `lineHeight`, and that cache is cleared whenever the font changes. `setWordWrap` also switches
 * the vertical policy, so wrapped labels can grow. Eliding only takes over painting when a single
 * line is wider than the room it was given.
 */
#include "ui/kit/TextLabel.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace ui {

TextLabel::TextLabel(QWidget* parent) : QLabel(parent)
{
    // Plain text format means a name containing angle brackets is shown as typed, not parsed as
    // markup.
    setTextFormat(Qt::PlainText);
    // A row of text never gives up height to a crowded layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Inside a button (a clickable row) the inherited role would be the button's text colour.
    setForegroundRole(QPalette::WindowText);
    setFont(textFont(TextStyle::body));
}

TextLabel::TextLabel(const QString& text, TextStyle style, QWidget* parent) : TextLabel(parent)
{
    setFont(textFont(style));
    setText(text);
}

TextLabel::TextLabel(const QString& text, const QFont& f, const QColor& c, QWidget* parent) : TextLabel(parent)
{
    setFont(f);
    setColor(c);
    setText(text);
}

void TextLabel::setTextStyle(TextStyle style) { setFont(textFont(style)); }

void TextLabel::setTextStyle(TextStyle style, QFont::Weight weight) { setFont(textFont(style, weight)); }

void TextLabel::setWordWrap(bool on)
{
    QLabel::setWordWrap(on);
    // A fixed height would be the label's own guess of its lines at some other width, which cuts
    // off lines in a narrower row.
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(on ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
}

void TextLabel::setColor(const QColor& c)
{
    // An invalid colour swaps in a default QPalette rather than editing the current one, which
    // also drops any other palette colours set earlier.
    if (c == color_) return;
    color_ = c;
    QPalette p = palette();
    if (c.isValid()) {
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
    } else {
        p = QPalette();
    }
    setPalette(p);
}

int TextLabel::textHeight() const
{
    // Measured lazily, where -1 means not yet measured. The field is mutable so the const size
    // hints can fill it.
    if (lineHeight_ < 0) lineHeight_ = int(lineHeight(font()));
    return lineHeight_;
}

QSize TextLabel::sizeHint() const
{
    QSize s = QLabel::sizeHint();
    // Wrapped labels keep QLabel's own hint, whose height depends on the width.
    if (wordWrap()) return s;
    const QMargins m = contentsMargins();
    s.setHeight(std::max(s.height(), textHeight() + m.top() + m.bottom() + 2 * margin()));
    return s;
}

QSize TextLabel::minimumSizeHint() const
{
    QSize s = QLabel::minimumSizeHint();
    if (wordWrap()) return s;
    const QMargins m = contentsMargins();
    s.setHeight(std::max(s.height(), textHeight() + m.top() + m.bottom() + 2 * margin()));
    // An elided label's minimum width drops to at most four ellipsis widths, so a layout may give
    // it less than its full text.
    if (elided_) s.setWidth(std::min(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4));
    return s;
}

void TextLabel::setElided(bool on)
{
    if (on == elided_) return;
    elided_ = on;
    updateGeometry();
    update();
}

void TextLabel::paintEvent(QPaintEvent* event)
{
    const QRect room = contentsRect();
    // QLabel paints unless the label is elided, single-line and too wide for its contents rect.
    // Only in that case is an ellipsis line drawn here, in the foreground role's colour and with
    // the label's alignment.
    if (!elided_ || wordWrap() || fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(room, int(alignment()) | Qt::TextSingleLine, fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

void TextLabel::changeEvent(QEvent* event)
{
    // Cleared before the base class handles the change, so the next size hint measures the new
    // font.
    if (event->type() == QEvent::FontChange) lineHeight_ = -1;
    QLabel::changeEvent(event);
}

}  // namespace ui

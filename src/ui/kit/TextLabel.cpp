#include "ui/kit/TextLabel.h"

namespace ui {

TextLabel::TextLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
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

void TextLabel::setColor(const QColor& c)
{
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

}  // namespace ui

#include "ui/cards/CardWidgets.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace ui::cards {

QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::primary: return colors::primaryText;
    case Tone::secondary: return colors::secondaryText;
    case Tone::tertiary: return colors::tertiaryText;
    case Tone::green: return color(Palette::green);
    case Tone::yellow: return color(Palette::yellow);
    case Tone::red: return colors::systemRed;
    case Tone::purple: return color(Palette::purple);
    case Tone::blue: return color(Palette::blue);
    case Tone::orange: return color(Palette::orange);
    case Tone::dim: return colors::white(0.15);
    }
    return colors::primaryText;
}

ClickableRow::ClickableRow(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ClickableRow::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }
QSize ClickableRow::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

void ClickableRow::paintEvent(QPaintEvent*)
{
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(Palette::blue, 0.6), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

SortChip::SortChip(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(textFont(TextStyle::caption, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SortChip::setOn(bool on)
{
    if (on == on_) return;
    on_ = on;
    update();
}

QSize SortChip::sizeHint() const
{
    QFontMetrics m = fontMetrics();
    return {m.horizontalAdvance(text()) + 20, m.height() + 8};
}

void SortChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? color(Palette::blue, 0.25) : colors::white(0.06));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(on_ ? color(Palette::blue) : colors::secondaryText);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
}

DisclosureChevron::DisclosureChevron(bool expanded, QWidget* parent) : QWidget(parent), expanded_(expanded)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DisclosureChevron::setExpanded(bool expanded)
{
    if (expanded == expanded_) return;
    expanded_ = expanded;
    update();
}

QSize DisclosureChevron::sizeHint() const { return {frameWidth, textPixelSize(TextStyle::caption2) + 2}; }

void DisclosureChevron::paintEvent(QPaintEvent*)
{
    int size = std::min(width(), textPixelSize(TextStyle::caption2));
    QPixmap symbol = symbolPixmap(QStringLiteral("chevron.right"), size, colors::secondaryText, devicePixelRatioF());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(width() / 2.0, height() / 2.0);
    if (expanded_) p.rotate(90);
    p.drawPixmap(QRectF(-size / 2.0, -size / 2.0, size, size), symbol, symbol.rect());
}

namespace {

class Divider : public QWidget {
public:
    Divider(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colors::white(0.16 * opacity_));
    }

private:
    double opacity_;
};

}  // namespace

QWidget* makeDivider(double opacity, QWidget* parent) { return new Divider(opacity, parent); }

}  // namespace ui::cards

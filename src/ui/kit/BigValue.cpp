#include "ui/kit/BigValue.h"

#include "ui/kit/TextLabel.h"

#include <QVBoxLayout>

namespace ui {

BigValue::BigValue(const QString& value, std::optional<QString> caption, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The big number keeps the design's size: it is already large enough to read.
    QFont big = fontOfSize(40 / textScale, QFont::Bold);
    value_ = new TextLabel(value, big, QColor(), this);
    caption_ = new TextLabel(QString(), textFont(TextStyle::footnote), colors::secondaryText, this);
    column->addWidget(value_);
    column->addWidget(caption_);
    setCaption(std::move(caption));
}

void BigValue::setValue(const QString& value) { value_->setText(value); }

void BigValue::setCaption(std::optional<QString> caption)
{
    caption_->setText(caption.value_or(QString()));
    caption_->setVisible(caption.has_value());
}

QString BigValue::value() const { return value_->text(); }

std::optional<QString> BigValue::caption() const
{
    return caption_->isHidden() ? std::nullopt : std::optional(caption_->text());
}

}  // namespace ui

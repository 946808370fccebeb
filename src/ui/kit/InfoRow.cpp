#include "ui/kit/InfoRow.h"

#include "ui/kit/Dot.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace ui {


InfoRow::InfoRow(const QString& label, const QString& value, std::optional<QColor> dot, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dotWidget_ = new Dot(dotSize, this);
    label_ = new TextLabel(label, textFont(TextStyle::footnote), colors::secondaryText, this);
    value_ = new TextLabel(value, textFont(TextStyle::footnote), QColor(), this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setElided(true);
    row->addWidget(dotWidget_, 0, Qt::AlignVCenter);
    row->addWidget(label_);
    row->addStretch(1);
    row->addWidget(value_);
    setDot(dot);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void InfoRow::setLabel(const QString& label) { label_->setText(label); }
void InfoRow::setValue(const QString& value) { value_->setText(value); }
void InfoRow::setValueColor(const QColor& color) { value_->setColor(color); }

void InfoRow::setDot(std::optional<QColor> dot)
{
    dot_ = dot;
    if (dot) dotWidget_->setColor(*dot);
    dotWidget_->setVisible(dot.has_value());
}

QString InfoRow::label() const { return label_->text(); }
QString InfoRow::value() const { return value_->text(); }

}  // namespace ui

#include "ui/kit/SpeedValue.h"

#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>

namespace ui {

SpeedValue::SpeedValue(const QString& symbol, const QColor& tint, double value, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    image_ = new SymbolImage(symbol, textPixelSize(TextStyle::headline), tint, this);
    value_ = new TextLabel(rateText(value), textFont(TextStyle::title2, QFont::Bold), QColor(), this);
    row->addWidget(image_, 0, Qt::AlignVCenter);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void SpeedValue::setValue(double bytesPerSecond) { value_->setText(rateText(bytesPerSecond)); }

QString SpeedValue::text() const { return value_->text(); }

}  // namespace ui

/*
 * Shows a transfer rate as a tinted symbol followed by bold text. Both sit at the left of a row
 * that stretches on the right. The scaled constructor multiplies the gap, the symbol's size and
 * the text's pixel size by `scale`, rounding each to whole pixels. `setValue` only rewrites the
 * text through `rateText`.
 */
#include "ui/kit/SpeedValue.h"

#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <cmath>

namespace ui {

SpeedValue::SpeedValue(const QString& symbol, const QColor& tint, double value, QWidget* parent)
    : SpeedValue(symbol, tint, value, 1.0, parent)
{
}

SpeedValue::SpeedValue(const QString& symbol, const QColor& tint, double value, double scale, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // At scale 1.5 the 6-pixel gap becomes 9.
    row->setSpacing(int(std::lround(6 * scale)));
    image_ = new SymbolImage(symbol, int(std::lround(textPixelSize(TextStyle::headline) * scale)), tint, this);
    QFont font = textFont(TextStyle::title2, QFont::Bold);
    font.setPixelSize(int(std::lround(font.pixelSize() * scale)));
    value_ = new TextLabel(rateText(value), font, QColor(), this);
    row->addWidget(image_, 0, Qt::AlignVCenter);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void SpeedValue::setValue(double bytesPerSecond) { value_->setText(rateText(bytesPerSecond)); }

QString SpeedValue::text() const { return value_->text(); }

}  // namespace ui

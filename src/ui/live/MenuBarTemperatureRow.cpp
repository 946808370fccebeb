/*
 * Shows a one-line panel row: a thermometer symbol, a fixed caption, then right-aligned CPU and
 * fan texts taken from menuBarTemperatureRowModel. The constructor builds the labels and then
 * applies the first reading through setSensors, which the owner calls again for each new reading.
 */
#include "ui/live/MenuBarTemperatureRow.h"

#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>

namespace ui::live {

MenuBarTemperatureRow::MenuBarTemperatureRow(const SensorReading& sensors, QWidget* parent) : QWidget(parent)
{
    const QFont callout = textFont(TextStyle::callout);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The symbol sits centred in a frame 18 wide so that rows of the panel line up.
    auto* frame = new QWidget(this);
    // Scaled by textScale and rounded, so the frame grows with the text size.
    frame->setFixedWidth(int(std::lround(18 * textScale)));
    auto* frameBox = new QHBoxLayout(frame);
    frameBox->setContentsMargins(0, 0, 0, 0);
    frameBox->addWidget(new SymbolImage(QStringLiteral("thermometer.medium"), QFontMetrics(callout).height() - 2, colors::secondaryText, frame),
                        0, Qt::AlignCenter);
    row->addWidget(frame);
    row->addWidget(new TextLabel(L("温度"), callout, colors::secondaryText, this));
    row->addStretch(1);
    cpu_ = new TextLabel(QString(), callout, QColor(), this);
    fan_ = new TextLabel(QString(), callout, colors::secondaryText, this);
    row->addWidget(cpu_);
    row->addWidget(fan_);
    setSensors(sensors);
}

void MenuBarTemperatureRow::setSensors(const SensorReading& sensors)
{
    model_ = menuBarTemperatureRowModel(sensors);
    cpu_->setVisible(model_.cpuText.has_value());
    cpu_->setText(model_.cpuText.value_or(QString()));
    // The colour is left as it was when there is no CPU text, since the label is hidden then.
    if (model_.cpuText) cpu_->setColor(model_.cpuColor);
    fan_->setVisible(model_.fanText.has_value());
    fan_->setText(model_.fanText.value_or(QString()));
}

}  // namespace ui::live

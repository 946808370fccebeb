/*
 * Builds the card's sections once; refresh then rebuilds a TemperatureCardModel from the monitor
 * and pushes it to the widgets only when it differs from the last one. The chart is redrawn apart
 * from that comparison, because its samples are not part of the model. Fan rows are kept in
 * fanRows_ and grown or trimmed to match the reading's fans, each a label row above a segmented
 * bar.
 */
#include "ui/live/TemperatureCard.h"

#include "monitor/MacMonitor.h"
#include "platform/Text.h"
#include "ui/kit/BigValue.h"
#include "ui/kit/InfoRow.h"
#include "ui/kit/LiveChart.h"
#include "ui/kit/SegmentedBar.h"
#include "ui/kit/TextLabel.h"
#include "ui/live/RowList.h"

#include <QVBoxLayout>

namespace ui::live {

using Field = MacMonitor::Field;

TemperatureCard::TemperatureCard(MacMonitor& monitor, QWidget* parent)
    : MetricCard(L("温度与风扇"), QStringLiteral("thermometer.medium"), color(Palette::green), parent), monitor_(monitor)
{
    // Value and chart share one container, so a missing CPU group hides both with a single
    // setVisible.
    cpu_ = new QWidget(this);
    auto* cpuBox = new QVBoxLayout(cpu_);
    cpuBox->setContentsMargins(0, 0, 0, 0);
    cpuBox->setSpacing(spacing);
    value_ = new BigValue(QString(), QString(), cpu_);
    chart_ = new LiveChartView(cpu_);
    cpuBox->addWidget(value_);
    cpuBox->addWidget(chart_);
    rows_ = new RowList(this);
    fans_ = new QWidget(this);
    auto* fanBox = new QVBoxLayout(fans_);
    fanBox->setContentsMargins(0, 0, 0, 0);
    fanBox->setSpacing(spacing);
    unreadable_ = new TextLabel(L("无法读取温度传感器"), textFont(TextStyle::footnote), colors::secondaryText, this);
    thermal_ = new InfoRow(L("系统发热状态"), QString(), std::nullopt, this);
    // The order here is the card's top-to-bottom order.
    for (QWidget* w : std::initializer_list<QWidget*>{cpu_, rows_, fans_, unreadable_, thermal_}) addContent(w);
    connect(&monitor, &MacMonitor::changed, this, [this](quint64 f) {
        if (f & (Field::sensors | Field::thermalState | Field::cpuTemperatureHistory)) refresh(f);
    });
    // All bits set, so the first refresh treats every field as changed.
    refresh(~quint64(0));
}

void TemperatureCard::refresh(quint64 fields)
{
    TemperatureCardModel m = temperatureCardModel(monitor_.sensors(), monitor_.thermalState());
    const bool tintChanged = m.chartTint != model_.chartTint;
    // Redrawn when new history arrives, when the chart tint changes, or on the first refresh, even
    // if the rest of the model is unchanged.
    if ((fields & Field::cpuTemperatureHistory) || tintChanged || !shown_)
        chart_->setChart(Sparkline{monitor_.cpuTemperatureHistory().samples, m.chartTint, 110.0, 20, 64, 60,
                                   [](double v) { return temperatureText(v); }});
    // Comparing before assigning lets a repeated reading leave every widget untouched.
    if (m == model_ && shown_) return;
    shown_ = true;
    model_ = std::move(m);
    setTint(model_.tint);
    cpu_->setVisible(model_.cpuValue.has_value());
    if (model_.cpuValue) {
        value_->setValue(*model_.cpuValue);
        value_->setCaption(model_.cpuCaption);
    }
    rows_->setRows(model_.rows);
    showFans(model_.fans);
    unreadable_->setVisible(!model_.hasSensors);
    thermal_->setValue(model_.thermal.value);
    thermal_->setDot(model_.thermal.dot);
}

void TemperatureCard::showFans(const std::vector<FanRowModel>& fans)
{
    while (fanRows_.size() > fans.size()) {
        // Deleting the row's parent group removes the label row and its bar together.
        delete fanRows_.back().first->parentWidget();
        fanRows_.pop_back();
    }
    while (fanRows_.size() < fans.size()) {
        auto* group = new QWidget(fans_);
        auto* box = new QVBoxLayout(group);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(4);
        auto* row = new InfoRow(QString(), QString(), std::nullopt, group);
        auto* bar = new SegmentedBar({}, group, 6);
        box->addWidget(row);
        box->addWidget(bar);
        fans_->layout()->addWidget(group);
        fanRows_.emplace_back(row, bar);
    }
    for (size_t i = 0; i < fans.size(); ++i) {
        fanRows_[i].first->setLabel(fans[i].label);
        fanRows_[i].first->setValue(fans[i].value);
        fanRows_[i].second->setSegments({{fans[i].fraction, color(Palette::blue)}});
    }
    fans_->setVisible(!fans.empty());
}

}  // namespace ui::live

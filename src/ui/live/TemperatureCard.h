#pragma once

#include "ui/kit/MetricCard.h"
#include "ui/live/TemperatureModel.h"

class MacMonitor;

namespace ui {
class BigValue;
class LiveChartView;
class TextLabel;
class InfoRow;
}  // namespace ui

namespace ui::live {

class RowList;

// "温度与风扇": the CPU temperature with its minute chart, the other sensor groups, the fans and the
// system's thermal state.
class TemperatureCard : public MetricCard {
    Q_OBJECT
public:
    explicit TemperatureCard(MacMonitor& monitor, QWidget* parent = nullptr);
    const TemperatureCardModel& model() const { return model_; }

private:
    void refresh(quint64 fields);
    void showFans(const std::vector<FanRowModel>& fans);
    MacMonitor& monitor_;
    TemperatureCardModel model_;
    bool shown_ = false;
    QWidget* cpu_;
    BigValue* value_;
    LiveChartView* chart_;
    RowList* rows_;
    QWidget* fans_;
    std::vector<std::pair<InfoRow*, class SegmentedBar*>> fanRows_;
    TextLabel* unreadable_;
    InfoRow* thermal_;
};

}  // namespace ui::live

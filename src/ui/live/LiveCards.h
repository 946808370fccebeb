/*
 * Declares the live tab's five cards. Each is a MetricCard that holds a reference to the monitor,
 * the last model it applied and pointers to the child widgets made in its constructor. Qt's parent
 * chain owns those widgets. refresh reads the monitor through the reference, so the monitor must
 * outlive the card. model() returns what the card currently shows.
 */
#pragma once

#include "ui/kit/MetricCard.h"
#include "ui/live/LiveTabModel.h"

class MacMonitor;

namespace ui {
class BigValue;
class CoreBars;
class LiveChartView;
class PlaceholderText;
class SegmentedBar;
class SpeedValue;
class Tag;
class TextLabel;
}  // namespace ui

// The live tab's own cards. Each follows the monitor's change signal and updates only the parts
// whose readings changed.
namespace ui::live {

class RowList;

class CpuCard : public MetricCard {
    Q_OBJECT
public:
    explicit CpuCard(MacMonitor& monitor, QWidget* parent = nullptr);
    const CpuCardModel& model() const { return model_; }

private:
    void refresh(quint64 fields);
    MacMonitor& monitor_;
    // Starts as the default model; the constructor's all-fields refresh overwrites it.
    CpuCardModel model_;
    // Visible exactly when body_ is hidden.
    PlaceholderText* placeholder_;
    QWidget* body_;
    BigValue* value_;
    LiveChartView* chart_;
    CoreBars* cores_;
    RowList* rows_;
};

class MemoryCard : public MetricCard {
    Q_OBJECT
public:
    explicit MemoryCard(MacMonitor& monitor, QWidget* parent = nullptr);
    const MemoryCardModel& model() const { return model_; }

private:
    void refresh(quint64 fields);
    MacMonitor& monitor_;
    MemoryCardModel model_;
    PlaceholderText* placeholder_;
    QWidget* body_;
    BigValue* value_;
    LiveChartView* chart_;
    SegmentedBar* bar_;
    RowList* rows_;
};

class GpuCard : public MetricCard {
    Q_OBJECT
public:
    explicit GpuCard(MacMonitor& monitor, QWidget* parent = nullptr);
    const GpuCardModel& model() const { return model_; }

private:
    void refresh(quint64 fields);
    MacMonitor& monitor_;
    GpuCardModel model_;
    BigValue* value_;
    LiveChartView* chart_;
    RowList* rows_;
};

class NetworkCard : public MetricCard {
    Q_OBJECT
public:
    explicit NetworkCard(MacMonitor& monitor, QWidget* parent = nullptr);
    const NetworkCardModel& model() const { return model_; }

private:
    void refresh(quint64 fields);
    MacMonitor& monitor_;
    NetworkCardModel model_;
    SpeedValue* down_;
    SpeedValue* up_;
    LiveChartView* chart_;
    RowList* total_;
};

class BatteryCard : public MetricCard {
    Q_OBJECT
public:
    explicit BatteryCard(MacMonitor& monitor, QWidget* parent = nullptr);
    const BatteryCardModel& model() const { return model_; }

private:
    void refresh(quint64 fields);
    void showAccessories(const std::vector<AccessoryRowModel>& rows);
    MacMonitor& monitor_;
    BatteryCardModel model_;
    QWidget* batteryBody_;
    BigValue* value_;
    SegmentedBar* bar_;
    RowList* rows_;
    QWidget* power_;
    // This divider, the load header and the load chart show only when the power model has a system
    // load.
    QWidget* loadDivider_;
    QWidget* loadHeader_;
    TextLabel* loadValue_;
    LiveChartView* loadChart_;
    RowList* powerRows_;
    QWidget* tagRow_;
    TextLabel* noBattery_;
    QWidget* accessories_;
    // Row widgets in the same order as shownAccessories_; both are replaced together whenever the
    // list changes.
    std::vector<QWidget*> accessoryRows_;
    std::vector<AccessoryRowModel> shownAccessories_;
};

}  // namespace ui::live

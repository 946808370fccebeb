#pragma once

#include "ui/cards/DiskCardModel.h"
#include "ui/kit/MetricCard.h"

#include <QPointer>
#include <functional>
#include <vector>

class MacMonitor;

namespace ui {

class InfoRow;
class LiveChartView;
class SegmentedBar;
class SpeedValue;
class StorageBreakdown;
class TextLabel;

namespace cards {

// The SSD's SMART summary: badge, life bar and counters, or one caption without data.
class DiskHealthSection : public QWidget {
    Q_OBJECT
public:
    explicit DiskHealthSection(const DiskHealthModel& model, QWidget* parent = nullptr);
    // Updates in place when only values changed; otherwise builds the rows again.
    void setModel(const DiskHealthModel& model);
    const DiskHealthModel& model() const { return model_; }

private:
    void build();

    DiskHealthModel model_;
    TextLabel* badge_ = nullptr;
    SegmentedBar* bar_ = nullptr;
    std::vector<InfoRow*> rows_;
};

// "硬盘": read and write rates with their chart, the home volume, the disk's identity and totals,
// the SSD health section and a button that opens the desktop's disk tool.
class DiskCard : public MetricCard {
    Q_OBJECT
public:
    // `openTool` runs when the button is pressed; by default the desktop's disk tool starts.
    explicit DiskCard(MacMonitor& monitor, QWidget* parent = nullptr, std::function<void()> openTool = {});

    const DiskCardModel& model() const { return model_; }

private:
    void refresh(quint64 fields);
    void build();
    bool sameShape(const DiskCardModel& a, const DiskCardModel& b) const;

    MacMonitor& monitor_;
    std::function<void()> openTool_;
    DiskCardModel model_;
    SpeedValue* read_ = nullptr;
    SpeedValue* write_ = nullptr;
    LiveChartView* chart_ = nullptr;
    StorageBreakdown* storage_ = nullptr;
    std::vector<InfoRow*> rows_;
    DiskHealthSection* health_ = nullptr;
};

}  // namespace cards
}  // namespace ui

#pragma once

#include "ui/cards/HardwareCardModel.h"
#include "ui/kit/MetricCard.h"

class MacMonitor;

namespace ui::cards {

// "硬件与零件": the machine's parts in two balanced columns once the inventory has been read, with a
// closing note; a placeholder until then.
class HardwareCard : public MetricCard {
    Q_OBJECT
public:
    explicit HardwareCard(MacMonitor& monitor, QWidget* parent = nullptr);

    bool showsPlaceholder() const { return placeholder_; }
    const HardwareColumns& columns() const { return columns_; }

private:
    void build();

    MacMonitor& monitor_;
    bool placeholder_ = true;
    HardwareColumns columns_;
};

// One group: its symbol and title over its rows.
class PartGroupView : public QWidget {
    Q_OBJECT
public:
    explicit PartGroupView(const PartGroup& group, QWidget* parent = nullptr);
};

}  // namespace ui::cards

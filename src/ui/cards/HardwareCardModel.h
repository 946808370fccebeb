#pragma once

#include "readings/MacComponentInfo.h"
#include "readings/MacDeviceInfo.h"
#include "readings/MacDiskInfo.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace ui::cards {

// One part of the machine as the hardware card lists it.
struct PartGroup {
    QString title;
    QString symbol;
    std::vector<std::pair<QString, QString>> rows;  // label, value

    bool operator==(const PartGroup&) const = default;
};

struct HardwareColumns {
    std::vector<PartGroup> left;
    std::vector<PartGroup> right;
};

// Whether the inventory has been read: any of the memory vendor, flash vendor, Wi-Fi chip or model
// number is known. Until then the card shows its placeholder.
bool hasInventory(const MacComponentInfo& components);

// The present texts joined with " · "; absent when none is present.
std::optional<QString> joinedParts(const std::vector<std::optional<QString>>& parts);

// The seven groups in their order, rows with absent values left out, empty groups removed.
std::vector<PartGroup> hardwareGroups(const MacComponentInfo& components, const MacDeviceInfo& device,
                                      const MacDiskInfo& disk);

// Greedy balance: a group goes right only while the right column is shorter; a column grows by the
// group's rows plus two.
HardwareColumns hardwareColumns(const std::vector<PartGroup>& groups);

}  // namespace ui::cards

#include "ui/live/PlacedCards.h"

#include "ui/cards/DiskCard.h"
#include "ui/cards/HardwareCard.h"
#include "ui/cards/ProcessRankingCard.h"

namespace ui::live {

QWidget* makeDiskCard(MacMonitor& monitor, QWidget* parent) { return new cards::DiskCard(monitor, parent); }

QWidget* makeHardwareCard(MacMonitor& monitor, QWidget* parent) { return new cards::HardwareCard(monitor, parent); }

QWidget* makeProcessRankingCard(MacMonitor& monitor, QWidget* parent)
{
    return new cards::ProcessRankingCard(monitor, parent);
}

}  // namespace ui::live

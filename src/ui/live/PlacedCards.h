#pragma once

class MacMonitor;
class QWidget;

// The live tab's cards that are built in their own files (src/ui/cards).
namespace ui::live {

QWidget* makeDiskCard(MacMonitor& monitor, QWidget* parent);
QWidget* makeHardwareCard(MacMonitor& monitor, QWidget* parent);
QWidget* makeProcessRankingCard(MacMonitor& monitor, QWidget* parent);

}  // namespace ui::live

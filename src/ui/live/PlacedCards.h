#pragma once

class MacMonitor;
class QWidget;

// The live tab's cards that are built in their own files. Until one exists, its cell holds a
// placeholder card with the card's title; swap the body of the function for the real card.
namespace ui::live {

QWidget* makeDiskCard(MacMonitor& monitor, QWidget* parent);
QWidget* makeHardwareCard(MacMonitor& monitor, QWidget* parent);
QWidget* makeProcessRankingCard(MacMonitor& monitor, QWidget* parent);

}  // namespace ui::live

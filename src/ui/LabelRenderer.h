#pragma once

#include "ui/MenuBarItem.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <vector>

class QPainter;

namespace ui {

// The width and height of the label line (text runs and inline symbols) as the menu bar shows it.
QSize labelSize(const std::vector<LabelRun>& runs, const QFont& font);

// The line cut into its items, separators left out.
std::vector<std::vector<LabelRun>> labelItems(const std::vector<LabelRun>& runs);
// Each item of the line in a place of its own, as wide as the same item of the guide (the line at its
// widest): an item's left edge does not move when another item's text changes width.
struct LabelSlots {
    std::vector<qreal> left;  // of each item, from the line's start
    qreal width = 0;          // the whole line
};
LabelSlots labelSlots(const std::vector<LabelRun>& runs, const std::vector<LabelRun>& guide, const QFont& font);
// Draws the line left-aligned in `rect` with every item at its slot.
void paintLabelInSlots(QPainter& painter, const QRect& rect, const std::vector<LabelRun>& runs, const LabelSlots& places,
                       const QFont& font, const QColor& color);

}  // namespace ui

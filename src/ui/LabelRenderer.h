#pragma once

#include "ui/MenuBarItem.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <vector>

namespace ui {

// Draws the label line (text runs and inline symbols) the way the menu bar shows it.
QSize labelSize(const std::vector<LabelRun>& runs, const QFont& font);
void paintLabel(QPainter& painter, const QRect& rect, const std::vector<LabelRun>& runs, const QFont& font,
                const QColor& color);
QImage renderLabel(const std::vector<LabelRun>& runs, const QFont& font, const QColor& color, qreal dpr = 1.0);

}  // namespace ui

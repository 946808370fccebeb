#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace ui::iphonecheck {

// The buttons of the check tab and the archive window: plain grey, or blue for the one main action.
QPushButton* makeButton(const QString& text, bool prominent, QWidget* parent);
QPushButton* makeButton(const QString& text, const QString& symbol, bool prominent, QWidget* parent);
// A thin line between bands, across or upright.
QWidget* makeRule(Qt::Orientation orientation, QWidget* parent);

}  // namespace ui::iphonecheck

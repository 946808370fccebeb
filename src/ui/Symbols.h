#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ui {

// Our own monochrome symbols, one SVG per symbol name, tinted when drawn.
bool hasSymbol(const QString& name);
// An unknown name draws a small filled circle, so a missing symbol is visible but harmless.
QPixmap symbolPixmap(const QString& name, int size, const QColor& tint, qreal devicePixelRatio = 1.0);
QIcon symbolIcon(const QString& name, const QColor& tint);
// The program's own icon, which every window of it carries.
QIcon programIcon();

}  // namespace ui

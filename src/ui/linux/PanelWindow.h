#pragma once

#include <QRect>

class QWidget;

namespace ui {

// Makes a top-level widget behave like a desktop panel under X11: a dock window on every desktop that
// no taskbar, pager or window switcher lists. Call after the widget has its native window and before
// it is first shown. Elsewhere (Wayland, offscreen) it does nothing and the window shows as it is.
void makePanelWindow(QWidget* window);
// Reserves the band from the top of the screen down to `rect`'s bottom edge, over `rect`'s columns,
// the way panels keep maximised windows clear of them (an empty rectangle gives the band back).
// Logical coordinates of the whole desktop.
void reserveTopBand(QWidget* window, const QRect& rect);
// The rectangle whose band is reserved now (empty when none): other windows keep clear of it even
// before the window manager has taken it out of the work area.
QRect reservedTopBand();

}  // namespace ui

#pragma once

#include <QMargins>
#include <optional>

class QWidget;

namespace ui {

// The frame the window manager puts around a top-level window (_NET_FRAME_EXTENTS), in the window's
// logical pixels; none where the manager has not said (yet), or off X11.
std::optional<QMargins> frameExtents(QWidget* window);

// The window manager has said (_NET_WM_STATE) that it holds the window maximised both ways or full
// screen; false off X11. Some managers tell the new size before the state, so Qt's own state still
// says "normal" for the size a maximise gave.
bool managerHoldsEnlarged(QWidget* window);

}  // namespace ui

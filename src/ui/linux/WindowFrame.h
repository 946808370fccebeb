#pragma once

#include <QMargins>
#include <optional>

class QWidget;

namespace ui {

// The frame the window manager puts around a top-level window (_NET_FRAME_EXTENTS), in the window's
// logical pixels; none where the manager has not said (yet), or off X11.
std::optional<QMargins> frameExtents(QWidget* window);

}  // namespace ui

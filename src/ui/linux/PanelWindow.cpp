#include "ui/linux/PanelWindow.h"

#include "ui/linux/Xcb.h"

#include <QWidget>
#include <QWindow>
#include <cmath>

namespace ui {

namespace {

using xcb::atoms;
using xcb::connection;
using xcb::setProperty;

// Qt writes the window type again whenever the window's flags change; it takes this one from there.
const char* const kQtWindowTypeProperty = "_q_xcb_wm_window_type";
const int kQtDockType = 0x000004;

// One panel of ours at most reserves a band: the readout strip.
QRect reservedBand;

}  // namespace

void makePanelWindow(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const xcb_window_t id = xcb_window_t(window->winId());
    if (QWindow* handle = window->windowHandle()) handle->setProperty(kQtWindowTypeProperty, kQtDockType);
    const auto [type, dock, state, skipTaskbar, skipPager, sticky, above, desktop] =
        atoms(c, std::array{"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR",
                            "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_DESKTOP"});
    setProperty(c, id, type, XCB_ATOM_ATOM, std::array{dock});
    // Set before mapping, so the window manager reads them at once; Qt keeps them when it shows the window.
    setProperty(c, id, state, XCB_ATOM_ATOM, std::array{skipTaskbar, skipPager, sticky, above});
    setProperty(c, id, desktop, XCB_ATOM_CARDINAL, std::array{uint32_t(0xFFFFFFFF)});
    xcb_flush(c);
}

void reserveTopBand(QWidget* window, const QRect& rect)
{
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    reservedBand = rect;
    const xcb_window_t id = xcb_window_t(window->winId());
    const qreal dpr = window->devicePixelRatioF();
    std::array<uint32_t, 12> partial{};
    if (!rect.isEmpty()) {
        partial[2] = uint32_t(std::max(0L, std::lround((rect.y() + rect.height()) * dpr)));  // top
        partial[8] = uint32_t(std::max(0L, std::lround(rect.x() * dpr)));                    // top_start_x
        partial[9] = uint32_t(std::max(0L, std::lround((rect.x() + rect.width()) * dpr) - 1));  // top_end_x
    }
    const auto [strutPartial, strut] = atoms(c, std::array{"_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT"});
    setProperty(c, id, strutPartial, XCB_ATOM_CARDINAL, partial);
    // Older window managers read only the four edges.
    setProperty(c, id, strut, XCB_ATOM_CARDINAL, std::array{partial[0], partial[1], partial[2], partial[3]});
    xcb_flush(c);
}

QRect reservedTopBand() { return reservedBand; }

}  // namespace ui

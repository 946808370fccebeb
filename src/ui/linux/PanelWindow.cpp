#include "ui/linux/PanelWindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cmath>
#include <xcb/xcb.h>

namespace ui {

namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

template <typename T, size_t N>
void setProperty(xcb_connection_t* c, xcb_window_t window, const char* name, xcb_atom_t type, const std::array<T, N>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, name), type, 32, uint32_t(N), values.data());
}

// Qt writes the window type again whenever the window's flags change; it takes this one from there.
const char* const kQtWindowTypeProperty = "_q_xcb_wm_window_type";
const int kQtDockType = 0x000004;

}  // namespace

void makePanelWindow(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const xcb_window_t id = xcb_window_t(window->winId());
    if (QWindow* handle = window->windowHandle()) handle->setProperty(kQtWindowTypeProperty, kQtDockType);
    setProperty(c, id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, std::array{atom(c, "_NET_WM_WINDOW_TYPE_DOCK")});
    // Set before mapping, so the window manager reads them at once; Qt keeps them when it shows the window.
    setProperty(c, id, "_NET_WM_STATE", XCB_ATOM_ATOM,
                std::array{atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER"),
                           atom(c, "_NET_WM_STATE_STICKY"), atom(c, "_NET_WM_STATE_ABOVE")});
    setProperty(c, id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, std::array{uint32_t(0xFFFFFFFF)});
    xcb_flush(c);
}

void reserveTopBand(QWidget* window, const QRect& rect)
{
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const qreal dpr = window->devicePixelRatioF();
    std::array<uint32_t, 12> partial{};
    if (!rect.isEmpty()) {
        partial[2] = uint32_t(std::max(0L, std::lround((rect.y() + rect.height()) * dpr)));  // top
        partial[8] = uint32_t(std::max(0L, std::lround(rect.x() * dpr)));                    // top_start_x
        partial[9] = uint32_t(std::max(0L, std::lround((rect.x() + rect.width()) * dpr) - 1));  // top_end_x
    }
    setProperty(c, id, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, partial);
    // Older window managers read only the four edges.
    setProperty(c, id, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, std::array{partial[0], partial[1], partial[2], partial[3]});
    xcb_flush(c);
}

}  // namespace ui

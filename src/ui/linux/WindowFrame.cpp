#include "ui/linux/WindowFrame.h"

#include "ui/linux/Xcb.h"

#include <QWidget>
#include <cmath>
#include <memory>

namespace ui {

namespace {

// A frame wider than this is no frame the window manager could mean.
const uint32_t kLargestExtent = 1024;
// The states a window manager lists number about a dozen; more is read no further.
const uint32_t kMostStates = 32;

int logical(uint32_t px, qreal dpr) { return int(std::ceil(px / dpr)); }

// Asked of the server once per connection, not at every look at a frame: an atom never changes.
xcb_atom_t extentsAtom(xcb_connection_t* c)
{
    static xcb_connection_t* known = nullptr;
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (c != known) {
        atom = xcb::atoms(c, std::array{"_NET_FRAME_EXTENTS"})[0];
        known = c;
    }
    return atom;
}

struct StateAtoms {
    xcb_atom_t state, maximisedVertically, maximisedHorizontally, fullScreen;
};

StateAtoms stateAtoms(xcb_connection_t* c)
{
    static xcb_connection_t* known = nullptr;
    static StateAtoms atoms{};
    if (c != known) {
        const auto a = xcb::atoms(c, std::array{"_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT",
                                                "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN"});
        atoms = {a[0], a[1], a[2], a[3]};
        known = c;
    }
    return atoms;
}

}  // namespace

std::optional<QMargins> frameExtents(QWidget* window)
{
    xcb_connection_t* c = xcb::connection();
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, xcb_window_t(window->winId()), extentsAtom(c), XCB_ATOM_CARDINAL, 0, 4);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(xcb_get_property_reply(c, cookie, nullptr), &free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < 4; ++i)
        if (v[i] > kLargestExtent) return std::nullopt;
    // The property lists left, right, top, bottom.
    const qreal dpr = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
    return QMargins(logical(v[0], dpr), logical(v[2], dpr), logical(v[1], dpr), logical(v[3], dpr));
}

bool managerHoldsEnlarged(QWidget* window)
{
    xcb_connection_t* c = xcb::connection();
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created)) return false;
    const StateAtoms atoms = stateAtoms(c);
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, xcb_window_t(window->winId()), atoms.state, XCB_ATOM_ATOM, 0, kMostStates);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(xcb_get_property_reply(c, cookie, nullptr), &free);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return false;
    const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    bool vertically = false, horizontally = false;
    for (int i = 0; i < count; ++i) {
        if (listed[i] == atoms.fullScreen) return true;
        vertically |= listed[i] == atoms.maximisedVertically;
        horizontally |= listed[i] == atoms.maximisedHorizontally;
    }
    return vertically && horizontally;
}

}  // namespace ui

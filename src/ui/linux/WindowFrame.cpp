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

enum Atom { frameExtentsAtom, stateAtom, maximisedVertically, maximisedHorizontally, fullScreen, atomCount };

// Asked of the server once per connection, not at every look at a window: an atom never changes.
const std::array<xcb_atom_t, atomCount>& knownAtoms(xcb_connection_t* c)
{
    static xcb_connection_t* known = nullptr;
    static std::array<xcb_atom_t, atomCount> atoms{};
    if (c != known) {
        atoms = xcb::atoms(c, std::array{"_NET_FRAME_EXTENTS", "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT",
                                         "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN"});
        known = c;
    }
    return atoms;
}

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&free)>;

// Up to `most` 32-bit values of the window's property `atom` of `type`; null when it has none of
// that type, or off X11.
Reply property(QWidget* window, Atom atom, xcb_atom_t type, uint32_t most)
{
    xcb_connection_t* c = xcb::connection();
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created)) return Reply(nullptr, &free);
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, xcb_window_t(window->winId()), knownAtoms(c)[atom], type, 0, most);
    Reply reply(xcb_get_property_reply(c, cookie, nullptr), &free);
    if (!reply || reply->type != type || reply->format != 32) reply.reset();
    return reply;
}

}  // namespace

std::optional<QMargins> frameExtents(QWidget* window)
{
    const Reply reply = property(window, frameExtentsAtom, XCB_ATOM_CARDINAL, 4);
    if (!reply || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < 4; ++i)
        if (v[i] > kLargestExtent) return std::nullopt;
    // The property lists left, right, top, bottom.
    const qreal dpr = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
    return QMargins(logical(v[0], dpr), logical(v[2], dpr), logical(v[1], dpr), logical(v[3], dpr));
}

bool managerHoldsEnlarged(QWidget* window)
{
    const Reply reply = property(window, stateAtom, XCB_ATOM_ATOM, kMostStates);
    if (!reply) return false;
    const auto& atoms = knownAtoms(xcb::connection());
    const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    bool vertically = false, horizontally = false;
    for (int i = 0; i < count; ++i) {
        if (listed[i] == atoms[fullScreen]) return true;
        vertically |= listed[i] == atoms[maximisedVertically];
        horizontally |= listed[i] == atoms[maximisedHorizontally];
    }
    return vertically && horizontally;
}

}  // namespace ui

#pragma once

#include <array>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace ui::xcb {

// Qt's own XCB connection, or none when the program does not run on X11.
xcb_connection_t* connection();

// Every name is asked for before the first answer is awaited: one wait on the server, not one a name.
template <size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t* c, const std::array<const char*, N>& names)
{
    std::array<xcb_intern_atom_cookie_t, N> cookies;
    for (size_t i = 0; i < N; ++i) cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> result;
    for (size_t i = 0; i < N; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        result[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
    }
    return result;
}

template <typename T, size_t N>
void setProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::array<T, N>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 32, uint32_t(N), values.data());
}

}  // namespace ui::xcb

#include "ui/linux/Xcb.h"

#include <QGuiApplication>

namespace ui::xcb {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace ui::xcb

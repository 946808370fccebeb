#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace platform {

// Whether notifications can be shown: true when the session bus has a notification service, running
// or startable; false when there is no session bus or no such service. A failed question answers
// nothing. The answer comes later, on `context`'s thread, and not at all once `context` is gone.
void askNotificationsAllowed(QDBusConnection bus, QObject* context, std::function<void(bool allowed)> done);

}  // namespace platform

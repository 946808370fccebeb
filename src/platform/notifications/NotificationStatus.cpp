/*
 * Answers whether a notification service is available by asking the bus daemon itself: first
 * whether the service's name has an owner, and only if it has none, whether the bus can start it
 * on demand. Each watcher is parented to `context`, and each handler is bound to `context`, so
 * `done` is never called once `context` is gone.
 */
#include "platform/notifications/NotificationStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");

QDBusPendingCall busCall(const QDBusConnection& bus, const QString& method, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), method);
    m.setArguments(args);
    // Each question gives up after 5000 ms and then finishes as an error reply.
    return bus.asyncCall(m, 5000);
}

}  // namespace

void askNotificationsAllowed(QDBusConnection bus, QObject* context, std::function<void(bool)> done)
{
    if (!bus.isConnected()) {
        // Posted through the event loop rather than called directly, so even this answer arrives
        // after the function has returned.
        QTimer::singleShot(0, context, [done] { done(false); });
        return;
    }
    auto* running = new QDBusPendingCallWatcher(busCall(bus, QStringLiteral("NameHasOwner"), {service}), context);
    QObject::connect(running, &QDBusPendingCallWatcher::finished, context, [context, done, bus](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<bool> owned = *w;
        // An error, including a timeout, leaves `done` uncalled.
        if (owned.isError()) return;
        if (owned.value()) {
            done(true);
            return;
        }
        // Only asked when nobody owns the name, since a running service already settles the
        // answer.
        auto* startable = new QDBusPendingCallWatcher(busCall(bus, QStringLiteral("ListActivatableNames")), context);
        QObject::connect(startable, &QDBusPendingCallWatcher::finished, context, [done](QDBusPendingCallWatcher* s) {
            s->deleteLater();
            QDBusPendingReply<QStringList> names = *s;
            if (!names.isError()) done(names.value().contains(service));
        });
    });
}

}  // namespace platform

#pragma once

#include "platform/notifications/Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QString>
#include <deque>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace platform {

// Notifications through the desktop's org.freedesktop.Notifications service. Every call is
// asynchronous, so a missing or hung service never holds up the caller. Our identifiers map to
// the ids the service hands out, so a repeated identifier replaces its notification. A click counts
// only when it comes from the service's current owner and names an id we posted; the user info
// comes from our own table, never from the bus. Bodies are escaped when the service parses markup.
class FreedesktopNotifier final : public Notifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~FreedesktopNotifier() override;

    void post(const Notification& notification) override;

    // `&`, `<` and `>` as entities, for services that read the body as markup.
    static QString escapeMarkup(const QString& text);

private slots:
    void actionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void notificationClosed(uint id, uint reason, const QDBusMessage& message);
    void activationToken(uint id, const QString& token, const QDBusMessage& message);

private:
    struct Posted {
        QString identifier;
        QVariantMap userInfo;
    };

    void queryCapabilities();
    void capabilitiesArrived(QDBusPendingCallWatcher* call, quint64 generation);
    void send(const Notification& notification);
    void notifyAnswered(QDBusPendingCallWatcher* call, const Notification& notification, quint64 generation);
    void ownerChanged(const QString& newOwner);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    enum class Capabilities { unknown, asking, known } capabilities_ = Capabilities::unknown;
    bool markup_ = false;
    QString owner_;                          // the service's unique name, once known
    quint64 generation_ = 0;                 // moves on when the service changes hands
    std::deque<Notification> waiting_;       // posts made before the service's capabilities are known
    QSet<QString> inFlight_;                 // identifiers whose Notify has not been answered yet
    QHash<QString, Notification> next_;      // the newest post for such an identifier
    QHash<QString, uint> serviceIds_;        // our identifier → the service's id
    QHash<uint, Posted> posted_;             // the service's id → what we posted under it
    QHash<uint, QString> tokens_;            // the service's id → the activation token sent with a click
};

}  // namespace platform

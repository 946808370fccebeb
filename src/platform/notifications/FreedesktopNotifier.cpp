#include "platform/notifications/FreedesktopNotifier.h"

#include "platform/Text.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QStringList>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 5000;

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject* parent) : Notifier(parent), bus_(bus)
{
    if (!bus_.isConnected()) return;
    watcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { ownerChanged(newOwner); });
    // Naming the service (not an empty sender) makes Qt deliver only signals whose sender is the
    // unique name that currently owns it; another client on the bus can't fake a click.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint, QDBusMessage)));
    // Sent just before ActionInvoked: under Wayland only this token lets the window come forward.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                 SLOT(activationToken(uint, QString, QDBusMessage)));
}

FreedesktopNotifier::~FreedesktopNotifier() = default;

QString FreedesktopNotifier::escapeMarkup(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'<') out += QStringLiteral("&lt;");
        else if (c == u'>') out += QStringLiteral("&gt;");
        else out += c;
    }
    return out;
}

void FreedesktopNotifier::post(const Notification& notification)
{
    if (!bus_.isConnected()) return;
    if (capabilities_ != Capabilities::known) {
        waiting_.push_back(notification);
        queryCapabilities();
        return;
    }
    send(notification);
}

void FreedesktopNotifier::queryCapabilities()
{
    if (capabilities_ != Capabilities::unknown) return;
    capabilities_ = Capabilities::asking;
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(m, kCallTimeoutMs), this);
    const quint64 generation = generation_;
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* w) { capabilitiesArrived(w, generation); });
}

void FreedesktopNotifier::capabilitiesArrived(QDBusPendingCallWatcher* call, quint64 generation)
{
    call->deleteLater();
    if (generation != generation_) return;  // asked of a previous owner; a new question is out
    QDBusPendingReply<QStringList> reply = *call;
    // Without an answer the body goes out escaped: a literal "&amp;" is better than markup from a
    // process name or a stranger's accessory name.
    markup_ = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
    capabilities_ = Capabilities::known;
    std::deque<Notification> waiting;
    waiting.swap(waiting_);
    for (const Notification& n : waiting) send(n);
}

void FreedesktopNotifier::send(const Notification& n)
{
    if (inFlight_.contains(n.identifier)) {
        // The service's id for this identifier is not known yet; only the newest post matters,
        // since it would replace the others anyway.
        next_.insert(n.identifier, n);
        return;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    m << L("霁岩") << serviceIds_.value(n.identifier, 0u) << QString() << n.title
      << (markup_ ? escapeMarkup(n.body) : n.body)
      << QStringList{QStringLiteral("default"), L("打开")} << hints << int(-1);
    inFlight_.insert(n.identifier);
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(m, kCallTimeoutMs), this);
    const quint64 generation = generation_;
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, n, generation](QDBusPendingCallWatcher* w) { notifyAnswered(w, n, generation); });
}

void FreedesktopNotifier::notifyAnswered(QDBusPendingCallWatcher* call, const Notification& n, quint64 generation)
{
    call->deleteLater();
    // A call made before the service changed hands no longer holds up its identifier.
    const bool current = generation == generation_;
    if (current) inFlight_.remove(n.identifier);
    QDBusPendingReply<uint> reply = *call;
    // An id counts only with the owner that handed it out; an answer from a previous owner is
    // worth nothing once the service has changed hands.
    const QString sender = reply.reply().service();
    if (!reply.isError() && reply.value() != 0 && (owner_.isEmpty() || sender == owner_)) {
        owner_ = sender;
        const uint id = reply.value();
        const uint previous = serviceIds_.value(n.identifier, 0u);
        if (previous != 0 && previous != id) posted_.remove(previous);
        serviceIds_.insert(n.identifier, id);
        posted_.insert(id, Posted{n.identifier, n.userInfo});
    }
    if (!current) return;
    if (auto it = next_.find(n.identifier); it != next_.end()) {
        Notification newer = it.value();
        next_.erase(it);
        send(newer);
    }
}

void FreedesktopNotifier::actionInvoked(uint id, const QString& action, const QDBusMessage& message)
{
    if (action != QLatin1String("default") || owner_.isEmpty() || message.service() != owner_) return;
    auto it = posted_.constFind(id);
    if (it == posted_.constEnd()) return;
    // Qt's Wayland window takes the token from the environment when it is next activated.
    if (const QString token = tokens_.take(id); !token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    emit activated(it->identifier, it->userInfo);
}

void FreedesktopNotifier::activationToken(uint id, const QString& token, const QDBusMessage& message)
{
    if (owner_.isEmpty() || message.service() != owner_ || !posted_.contains(id)) return;
    tokens_.insert(id, token);
}

void FreedesktopNotifier::notificationClosed(uint id, uint, const QDBusMessage& message)
{
    if (owner_.isEmpty() || message.service() != owner_) return;
    auto it = posted_.find(id);
    if (it == posted_.end()) return;
    if (serviceIds_.value(it->identifier, 0u) == id) serviceIds_.remove(it->identifier);
    posted_.erase(it);
    tokens_.remove(id);
}

void FreedesktopNotifier::ownerChanged(const QString& newOwner)
{
    // The ids of the previous owner mean nothing to the new one, and it may parse markup
    // differently. Posts still waiting go out once the new owner has answered.
    owner_ = newOwner;
    ++generation_;
    inFlight_.clear();
    for (auto it = next_.begin(); it != next_.end(); ++it) waiting_.push_back(it.value());
    next_.clear();
    serviceIds_.clear();
    posted_.clear();
    tokens_.clear();
    capabilities_ = Capabilities::unknown;
    if (!waiting_.empty()) queryCapabilities();
}

}  // namespace platform

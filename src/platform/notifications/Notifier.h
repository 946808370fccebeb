#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace platform {

// One desktop notification. A later notification under the same identifier takes the place of the
// earlier one; `userInfo` stays with the program and comes back when the user opens it.
struct Notification {
    QString identifier;
    QString title;
    QString body;  // plain text
    QVariantMap userInfo;

    bool operator==(const Notification&) const = default;
};

// Where the program's notifications go. `post` returns at once and reports nothing: a notification
// the desktop refuses or never answers for is simply not shown. Lives on the UI thread.
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void post(const Notification& notification) = 0;

signals:
    // The user opened one of the notifications posted here (on the UI thread).
    void activated(const QString& identifier, const QVariantMap& userInfo);
};

}  // namespace platform

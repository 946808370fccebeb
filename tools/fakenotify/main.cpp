// kestrova-fake-notify [--click-after-ms N]: a stand-in notification service for the session bus
// that answers Notify and, N ms later (default 2000), reports a click on the notification's
// default action, as a user would. For watching the program's alert → history path under Xvfb.
#include "ToolArguments.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <QVariantMap>

namespace {

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(int clickAfterMs) : clickAfterMs_(clickAfterMs) {}

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    uint Notify(const QString&, uint replacesId, const QString&, const QString&, const QString&, const QStringList&,
                const QVariantMap&, int)
    {
        const uint id = replacesId ? replacesId : ++last_;
        QTimer::singleShot(clickAfterMs_, this, [id] {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                             QStringLiteral("org.freedesktop.Notifications"),
                                                             QStringLiteral("ActionInvoked"));
            signal << id << QStringLiteral("default");
            QDBusConnection::sessionBus().send(signal);
        });
        return id;
    }
    void CloseNotification(uint) {}
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("kestrova");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    int clickAfterMs_;
    uint last_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    int clickAfterMs = 2000;
    toolargs::parse(argc, argv, {toolargs::number("--click-after-ms", clickAfterMs, 0)},
                    "usage: kestrova-fake-notify [--click-after-ms N]\n"
                    "  --click-after-ms N  click each notification's default action N ms after it came (default 2000)\n");
    QCoreApplication app(argc, argv);
    FakeNotifications service(clickAfterMs);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    return app.exec();
}

#include "main.moc"

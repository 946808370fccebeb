#include "platform/LowPowerMode.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QMetaObject>

namespace platform {
namespace {

struct ProfileService {
    const char* service;
    const char* path;
    const char* interfaceName;
};

// The daemon's historical name first (Debian 12 ships it), then the name of later versions.
constexpr ProfileService services[] = {
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles"},
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles", "org.freedesktop.UPower.PowerProfiles"},
};

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProfile = QStringLiteral("ActiveProfile");

bool isProfileInterface(const QString& name)
{
    for (const ProfileService& s : services)
        if (name == QLatin1String(s.interfaceName)) return true;
    return false;
}

}  // namespace

void LowPowerModeSource::Receiver::applyProfile(const QString& profile)
{
    if (!closed) enabled = profile == QLatin1String("power-saver");
}

void LowPowerModeSource::Receiver::propertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                                     const QStringList&)
{
    if (!isProfileInterface(interfaceName)) return;
    const auto it = changed.find(activeProfile);
    if (it != changed.end()) applyProfile(it->toString());
}

LowPowerModeSource::LowPowerModeSource(Post post, BusFactory bus)
    : receiver_(new Receiver, [](Receiver* r) { r->deleteLater(); })
{
    if (!post || !bus) return;
    post([receiver = receiver_, bus = std::move(bus)] {
        QDBusConnection connection = bus();
        if (!connection.isConnected()) return;
        // Subscribe before asking, so no change between the answer and the subscription is lost. Naming
        // the service makes the bus library accept the signal only from the name's current owner.
        for (const ProfileService& s : services)
            connection.connect(QLatin1String(s.service), QLatin1String(s.path), propertiesInterface,
                               QStringLiteral("PropertiesChanged"), receiver.get(),
                               SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        for (const ProfileService& s : services) {
            QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(s.service), QLatin1String(s.path),
                                                               propertiesInterface, QStringLiteral("Get"));
            call << QLatin1String(s.interfaceName) << activeProfile;
            const QDBusMessage reply = connection.call(call, QDBus::Block, 2000);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) continue;
            const QString profile = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
            QMetaObject::invokeMethod(receiver.get(), [r = receiver.get(), profile] { r->applyProfile(profile); },
                                      Qt::QueuedConnection);
            return;
        }
    });
}

LowPowerModeSource::~LowPowerModeSource()
{
    receiver_->closed = true;
}

bool LowPowerModeSource::isEnabled() const
{
    return receiver_->enabled;
}

}  // namespace platform

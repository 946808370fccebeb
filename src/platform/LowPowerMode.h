#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

// The low-power-mode switch: on while power-profiles-daemon's active profile is "power-saver".
//
// Everything that talks to the bus runs elsewhere (through `post`): connecting, subscribing to the
// daemon's property changes and asking for the profile once. The answer and later changes arrive on
// the thread that made the source, which is the only one that reads it. Without a bus or a daemon the
// switch reads false at once and stays so.
class LowPowerModeSource {
public:
    using Post = std::function<void(std::function<void()>)>;
    using BusFactory = std::function<QDBusConnection()>;

    explicit LowPowerModeSource(Post post, BusFactory bus = &QDBusConnection::systemBus);
    ~LowPowerModeSource();

    bool isEnabled() const;

    class Receiver;

private:
    std::shared_ptr<Receiver> receiver_;
};

// Receives the daemon's answers on the owner's thread.
class LowPowerModeSource::Receiver final : public QObject {
    Q_OBJECT
public:
    bool enabled = false;
    bool closed = false;  // the source is gone: nothing more is stored

    void applyProfile(const QString& profile);

public slots:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);
};

}  // namespace platform

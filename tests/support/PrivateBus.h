#pragma once

#include "AnnouncingProcess.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QStringList>

namespace testenv {

// A private message bus for one test: it listens in the test process's scratch folder (never on the
// system's /tmp) and is ended with the test, its connections first.
class PrivateBus {
public:
    PrivateBus()
        : daemon_(QStringLiteral("dbus-daemon"),
                  {"--session", "--nofork", "--nopidfile", "--print-address=1", "--address=unix:dir=" + scratchDir()})
    {
    }
    // The connections close before the daemon ends with its member.
    ~PrivateBus()
    {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when dbus-daemon is not installed or did not start.
    const QString& address() const { return daemon_.firstLine(); }
    // A connection of this test's own name, closed with the bus.
    QDBusConnection connect(const QString& name)
    {
        names_ << name;
        return QDBusConnection::connectToBus(daemon_.firstLine(), name);
    }

private:
    AnnouncingProcess daemon_;
    QStringList names_;
};

}  // namespace testenv

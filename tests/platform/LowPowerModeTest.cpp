#include "platform/LowPowerMode.h"

#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using testenv::PrivateBus;

// power-profiles-daemon as far as the switch needs it.
class FakeProfiles : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
public:
    QString profile = QStringLiteral("power-saver");
    QString activeProfile() const { return profile; }
};

// Runs each posted job on its own thread and counts the finished ones.
struct ThreadPost {
    std::shared_ptr<std::atomic<int>> finished = std::make_shared<std::atomic<int>>(0);
    std::vector<std::thread> threads;
    ~ThreadPost()
    {
        for (auto& t : threads) t.join();
    }
    platform::LowPowerModeSource::Post post()
    {
        return [this](std::function<void()> job) {
            threads.emplace_back([job, done = finished] {
                job();
                ++*done;
            });
        };
    }
};

bool waitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer limit(10000);
    while (!condition()) {
        if (limit.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void sendProfileChange(QDBusConnection bus, const QString& profile)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/net/hadess/PowerProfiles"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("net.hadess.PowerProfiles") << QVariantMap{{QStringLiteral("ActiveProfile"), profile}}
           << QStringList();
    bus.send(signal);
}

}  // namespace

TEST(LowPowerMode, FollowsTheDaemonsProfile)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeProfiles profiles;
    QDBusConnection service = bus.connect(QStringLiteral("service"));
    ASSERT_TRUE(service.registerService(QStringLiteral("net.hadess.PowerProfiles")));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/net/hadess/PowerProfiles"), &profiles,
                                       QDBusConnection::ExportAllProperties));

    ThreadPost post;
    platform::LowPowerModeSource source(post.post(), [&] { return bus.connect(QStringLiteral("client")); });
    EXPECT_FALSE(source.isEnabled());  // nothing is waited for
    ASSERT_TRUE(waitUntil([&] { return source.isEnabled(); }));

    sendProfileChange(service, QStringLiteral("balanced"));
    ASSERT_TRUE(waitUntil([&] { return !source.isEnabled(); }));

    // Only the daemon may change it: the same signal from anyone else is ignored.
    QDBusConnection other = bus.connect(QStringLiteral("other"));
    sendProfileChange(other, QStringLiteral("power-saver"));
    other.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                              QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(source.isEnabled());

    sendProfileChange(service, QStringLiteral("power-saver"));
    EXPECT_TRUE(waitUntil([&] { return source.isEnabled(); }));
}

TEST(LowPowerMode, FalseWithoutTheDaemonOrTheBus)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    ThreadPost post;
    {
        platform::LowPowerModeSource source(post.post(), [&] { return bus.connect(QStringLiteral("lonely")); });
        ASSERT_TRUE(waitUntil([&] { return *post.finished == 1; }));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(source.isEnabled());
    }
    platform::LowPowerModeSource noBus(post.post(), [] {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    });
    ASSERT_TRUE(waitUntil([&] { return *post.finished == 2; }));
    EXPECT_FALSE(noBus.isEnabled());
}

#include "LowPowerModeTest.moc"

#include "platform/NetworkPathMonitor.h"

#include <QNetworkInformation>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

struct SystemNetworkPathMonitor::Shared {
    std::mutex mutex;
    std::optional<NetworkPath> last;
    std::function<void(const NetworkPath&)> onUpdate;
};

namespace {

// Lives on the watcher thread; every read of the system happens here.
class PathWatcher final : public QObject {
public:
    PathWatcher(SystemNetworkPathMonitor::Options options, std::shared_ptr<SystemNetworkPathMonitor::Shared> shared)
        : options_(std::move(options)), shared_(std::move(shared)) {}

    ~PathWatcher() override
    {
        if (fd_ >= 0) ::close(fd_);
    }

    void begin()
    {
        using F = QNetworkInformation::Feature;
        if (options_.useNetworkManager
            && QNetworkInformation::loadBackendByFeatures(F::Reachability | F::TransportMedium | F::Metered)) {
            QNetworkInformation* info = QNetworkInformation::instance();
            auto update = [this, info] {
                deliver(networkPathFrom(info->reachability(), info->transportMedium(), info->isMetered()));
            };
            connect(info, &QNetworkInformation::reachabilityChanged, this, update);
            connect(info, &QNetworkInformation::transportMediumChanged, this, update);
            connect(info, &QNetworkInformation::isMeteredChanged, this, update);
            update();
            return;
        }
        fd_ = options_.openRouteEvents ? options_.openRouteEvents() : -1;
        if (fd_ >= 0) {
            auto* notifier = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] {
                drain();
                deliver(readNetworkPath(options_.fs));
            });
        }
        deliver(readNetworkPath(options_.fs));
    }

private:
    // A burst of events is answered by one read of the tables.
    void drain()
    {
        char buffer[8192];
        for (int i = 0; i < 1024; ++i) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                if (n < 0 && errno == ENOBUFS) continue;  // overrun: the tables are read whole anyway
                break;
            }
        }
    }

    void deliver(const NetworkPath& path)
    {
        std::function<void(const NetworkPath&)> handler;
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->last == path) return;
            shared_->last = path;
            handler = shared_->onUpdate;
        }
        if (handler) handler(path);
    }

    SystemNetworkPathMonitor::Options options_;
    std::shared_ptr<SystemNetworkPathMonitor::Shared> shared_;
    int fd_ = -1;
};

}  // namespace

SystemNetworkPathMonitor::SystemNetworkPathMonitor()
    : SystemNetworkPathMonitor(Options{SysFs::system(), true, &SystemNetworkPathMonitor::openNetlinkRouteSocket})
{
}

SystemNetworkPathMonitor::SystemNetworkPathMonitor(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>())
{
}

SystemNetworkPathMonitor::~SystemNetworkPathMonitor()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->onUpdate = nullptr;
    }
    if (!thread_) return;
    thread_->quit();
    if (thread_->wait(500))
        delete thread_;
    // else: the thread is stuck in a system call; it and its watcher are left to the end of the run.
}

void SystemNetworkPathMonitor::start(std::function<void(const NetworkPath&)> onUpdate)
{
    if (thread_) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->onUpdate = std::move(onUpdate);
    }
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("kestrova.path"));
    auto* watcher = new PathWatcher(options_, shared_);
    watcher->moveToThread(thread_);
    QObject::connect(thread_, &QThread::started, watcher, [watcher] { watcher->begin(); });
    QObject::connect(thread_, &QThread::finished, watcher, &QObject::deleteLater);
    thread_->start();
}

std::optional<NetworkPath> SystemNetworkPathMonitor::current() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->last;
}

int SystemNetworkPathMonitor::openNetlinkRouteSocket()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace platform

#pragma once

#include "platform/plist/PlistValue.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace fakeiphone {

// The daemon half of a fake iPhone: speaks the usbmuxd protocol on a Unix socket in a folder of
// the test's. Replies are XML unless asked otherwise; faults are set per test.
class FakeUsbmuxd {
public:
    enum class Fault {
        none,
        closeMidReply,  // half the reply, then the connection closes
        stall,          // reads the request and never answers
        badLength,      // a reply header carrying `faultLength`
    };

    // What a Connect with result 0 hands over: the connected descriptor and the device port (in host
    // order). The handler runs on the connection's thread; the descriptor is closed when it returns.
    using PortHandler = std::function<void(int fd, std::uint16_t port)>;

    explicit FakeUsbmuxd(const QString& folder);
    ~FakeUsbmuxd();
    FakeUsbmuxd(const FakeUsbmuxd&) = delete;
    FakeUsbmuxd& operator=(const FakeUsbmuxd&) = delete;

    QString socketPath() const { return path_; }

    void setDeviceList(std::optional<platform::PlistArray> entries);  // nullopt: reply without DeviceList
    void setDeviceListReply(const QByteArray& payload);  // sent as it is in place of the list, when not empty
    static platform::PlistValue usbEntry(std::int64_t id, const QString& serial, const QString& type = "USB");
    void setPairRecord(const QString& udid, const QByteArray& recordBytes);
    void setConnectNumber(std::optional<std::int64_t> number);  // nullopt: reply without Number
    void setPortHandler(PortHandler handler);
    void setFault(Fault fault, std::uint32_t faultLength = 0);
    void setBinaryReplies(bool binary);

    std::vector<platform::PlistDict> requests() const;  // every request received, in order

private:
    void acceptLoop();
    void serve(int fd);
    std::optional<platform::PlistDict> readRequest(int fd);
    QByteArray replyFor(const platform::PlistDict& request, bool& handOver);

    QString path_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::thread acceptor_;

    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> connectionFds_;
    std::vector<platform::PlistDict> requests_;
    std::optional<platform::PlistArray> deviceList_ = platform::PlistArray{};
    QByteArray deviceListReply_;
    std::map<QString, QByteArray> pairRecords_;
    std::optional<std::int64_t> connectNumber_ = 0;
    PortHandler portHandler_;
    Fault fault_ = Fault::none;
    std::uint32_t faultLength_ = 0;
    bool binary_ = false;
    std::atomic<bool> stopping_{false};
};

// Sends and receives whole buffers on a descriptor, for fakes; false when the peer is gone.
bool sendAll(int fd, const QByteArray& bytes);
bool recvAll(int fd, char* out, std::size_t n);

}  // namespace fakeiphone

/*
 * Runs a usbmuxd-style daemon on a Unix socket. An acceptor thread polls the listening socket and
 * a wake pipe, and it starts one thread per accepted connection. Each connection thread reads
 * length-headed plist requests and builds each reply under mutex_ from the configured device list,
 * pair records, connect result and fault. After a Connect that is answered with result 0, the
 * connection's descriptor goes to the port handler. Because setters and requests() take the same
 * mutex_ as the connection threads, tests may change behaviour while clients are connected. The
 * destructor wakes the acceptor, shuts down open connections and joins every thread.
 */
#include "FakeUsbmuxd.h"

#include "BinaryPlistWriter.h"
#include "platform/plist/PropertyList.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fakeiphone {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

// MSG_NOSIGNAL makes a vanished peer return an error instead of raising SIGPIPE; a send of zero
// bytes also counts as failure.
bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + at, std::size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += n;
    }
    return true;
}

// recv returns 0 on an orderly close, so a peer that closes partway through gives false, as an
// error does.
bool recvAll(int fd, char* out, std::size_t n)
{
    std::size_t at = 0;
    while (at < n) {
        const ssize_t got = ::recv(fd, out + at, n - at, 0);
        if (got <= 0) return false;
        at += std::size_t(got);
    }
    return true;
}

FakeUsbmuxd::FakeUsbmuxd(const QString& folder) : path_(folder + "/usbmuxd")
{
    // A socket file left over from an earlier run would make bind fail.
    QFile::remove(path_);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path_);
    // Copies at most one byte less than sun_path, so the zero-initialised addr keeps a terminating
    // zero.
    std::memcpy(addr.sun_path, p.constData(), std::min<std::size_t>(std::size_t(p.size()), sizeof addr.sun_path - 1));
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
        std::abort();
    // The pipe lets the destructor wake the poll in acceptLoop, which waits with no timeout.
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) std::abort();
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeUsbmuxd::~FakeUsbmuxd()
{
    // stopping_ is set before the wake byte is written, so a loop that wakes up sees it.
    stopping_ = true;
    (void)::write(wakePipe_[1], "x", 1);
    acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // shutdown rather than close unblocks threads waiting in recv, including a stalled one,
        // and leaves each descriptor for its own thread to close. The threads are swapped out so
        // that they are joined without holding mutex_, which serve takes as it exits.
        for (int fd : connectionFds_) ::shutdown(fd, SHUT_RDWR);
        threads.swap(connections_);
    }
    for (auto& t : threads) t.join();
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
    QFile::remove(path_);
}

PlistValue FakeUsbmuxd::usbEntry(std::int64_t id, const QString& serial, const QString& type)
{
    return PlistValue(PlistDict{
        {"DeviceID", id},
        {"MessageType", "Attached"},
        {"Properties", PlistDict{{"ConnectionType", type}, {"DeviceID", id}, {"SerialNumber", serial}}},
    });
}

void FakeUsbmuxd::setDeviceList(std::optional<PlistArray> entries)
{
    std::lock_guard lock(mutex_);
    deviceList_ = std::move(entries);
}

void FakeUsbmuxd::setDeviceListReply(const QByteArray& payload)
{
    std::lock_guard lock(mutex_);
    deviceListReply_ = payload;
}

void FakeUsbmuxd::setPairRecord(const QString& udid, const QByteArray& recordBytes)
{
    std::lock_guard lock(mutex_);
    pairRecords_[udid] = recordBytes;
}

void FakeUsbmuxd::setConnectNumber(std::optional<std::int64_t> number)
{
    std::lock_guard lock(mutex_);
    connectNumber_ = number;
}

void FakeUsbmuxd::setPortHandler(PortHandler handler)
{
    std::lock_guard lock(mutex_);
    portHandler_ = std::move(handler);
}

void FakeUsbmuxd::setFault(Fault fault, std::uint32_t faultLength)
{
    std::lock_guard lock(mutex_);
    fault_ = fault;
    faultLength_ = faultLength;
}

void FakeUsbmuxd::setBinaryReplies(bool binary)
{
    std::lock_guard lock(mutex_);
    binary_ = binary;
}

std::vector<PlistDict> FakeUsbmuxd::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeUsbmuxd::acceptLoop()
{
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // A poll interrupted by a signal is simply retried.
        if (::poll(fds, 2, -1) < 0) continue;
        // Any event on the wake pipe ends the loop, even when a connection is also waiting.
        if (fds[1].revents) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        connectionFds_.push_back(fd);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

std::optional<PlistDict> FakeUsbmuxd::readRequest(int fd)
{
    char header[16];
    if (!recvAll(fd, header, 16)) return std::nullopt;
    // The length counts the 16-byte header too: a 300-byte body gives 316. A value below 16 or
    // above 16 MiB ends the connection.
    const quint32 length = qFromLittleEndian<quint32>(header);
    if (length < 16 || length > (1u << 24)) return std::nullopt;
    QByteArray body(qsizetype(length - 16), '\0');
    if (!recvAll(fd, body.data(), std::size_t(body.size()))) return std::nullopt;
    auto parsed = platform::parsePropertyList(body, 1u << 24);
    // A top level that is not a dictionary is rejected like a parse failure.
    if (!parsed || !parsed.value().dict()) return std::nullopt;
    return *parsed.value().dict();
}

QByteArray FakeUsbmuxd::replyFor(const PlistDict& request, bool& handOver)
{
    // Runs with mutex_ held, because it reads every configured field.
    const QString type = request.string("MessageType") ? *request.string("MessageType") : QString();
    PlistDict reply;
    if (type == "ListDevices") {
        // The raw bytes go out as they are, with no encoding, but still behind the usual header.
        if (!deviceListReply_.isEmpty()) return deviceListReply_;
        if (deviceList_) reply.set("DeviceList", *deviceList_);
    } else if (type == "ReadPairRecord") {
        const QString* id = request.string("PairRecordID");
        auto it = id ? pairRecords_.find(*id) : pairRecords_.end();
        if (it != pairRecords_.end()) {
            reply.set("PairRecordData", it->second);
        } else {
            reply = PlistDict{{"MessageType", "Result"}, {"Number", 2}};
        }
    } else if (type == "Connect") {
        reply.set("MessageType", "Result");
        if (connectNumber_) reply.set("Number", *connectNumber_);
        // Only an explicit result of 0 hands over the connection: a nullopt never compares equal
        // to 0, so a reply without Number keeps the connection in the daemon.
        handOver = connectNumber_ == 0;
    } else {
        // Every other message type gets result 1.
        reply = PlistDict{{"MessageType", "Result"}, {"Number", 1}};
    }
    if (binary_) return writeBinaryPlist(PlistValue(reply));
    return platform::writeXmlPropertyList(PlistValue(reply)).value();
}

void FakeUsbmuxd::serve(int fd)
{
    while (!stopping_) {
        auto request = readRequest(fd);
        if (!request) break;
        bool handOver = false;
        QByteArray payload;
        Fault fault;
        std::uint32_t faultLength;
        PortHandler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(*request);
            payload = replyFor(*request, handOver);
            fault = fault_;
            faultLength = faultLength_;
            handler = portHandler_;
        }
        // Blocks on one more byte, which ends only when the client closes or the destructor shuts
        // the socket down.
        if (fault == Fault::stall) {
            char c;
            (void)::recv(fd, &c, 1, 0);  // until the client gives up or the fake stops
            break;
        }
        QByteArray packet(16, '\0');
        const quint32 length = fault == Fault::badLength ? faultLength : quint32(payload.size() + 16);
        qToLittleEndian<quint32>(length, packet.data());
        // The three words after the length are the same on every reply, whatever the request's own
        // header held.
        qToLittleEndian<quint32>(1, packet.data() + 4);
        qToLittleEndian<quint32>(8, packet.data() + 8);
        qToLittleEndian<quint32>(1, packet.data() + 12);
        if (fault != Fault::badLength) packet += payload;
        // A 200-byte payload sends 116 bytes in all, although the header claims 216.
        if (fault == Fault::closeMidReply) packet.truncate(16 + payload.size() / 2);
        // Any fault ends the connection after its single reply.
        if (!sendAll(fd, packet) || fault != Fault::none) break;
        if (handOver) {
            // The request carries the port in network byte order, so the bytes are swapped: a
            // stored 0x7EF2 becomes 0xF27E, which is 62078.
            const auto port = std::uint16_t(*request->int64("PortNumber"));
            if (handler) handler(fd, std::uint16_t((port >> 8) | (port << 8)));
            break;
        }
    }
    // The descriptor leaves the list under the lock before it is closed, so the destructor never
    // shuts down a number that has already been reused.
    std::lock_guard lock(mutex_);
    std::erase(connectionFds_, fd);
    ::close(fd);
}

}  // namespace fakeiphone

#pragma once

#include "iphone/link/SocketStream.h"
#include "platform/plist/PlistValue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// A client of the USB multiplexing daemon: list devices, read a pairing record, connect to a port.
// Each request opens its own socket; every call blocks and belongs on a background thread.
namespace iphone::USBMux {

using Failure = USBMuxFailure;

struct Device {
    std::int64_t id = 0;  // the daemon's DeviceID
    QString udid;         // the serial number the daemon reports
    bool operator==(const Device&) const = default;
};

// The host's pairing record for one device. The private key is wiped when the record goes away.
struct PairRecord {
    QString hostID;
    QString systemBUID;
    QByteArray hostCertificate;
    QByteArray hostPrivateKey;
    QByteArray deviceCertificate;

    PairRecord() = default;
    PairRecord(const PairRecord&) = default;
    PairRecord& operator=(const PairRecord&) = default;
    ~PairRecord();
};

// Where the daemon listens. The environment variable KESTROVA_USBMUXD_SOCKET points the program at
// another daemon (the fake device of the tests); it grants nothing a process of the same user lacks.
struct Endpoint {
    QString path = QStringLiteral("/var/run/usbmuxd");
    std::chrono::milliseconds timeout = SocketStream::defaultTimeout;
    SocketStream::Deadline deadline;  // for every socket opened through this endpoint, all transfers together

    static Endpoint system();
};

// The daemon answers with a pairing record (a few kilobytes) or a result number; a megabyte leaves
// room for records many times that size.
inline constexpr std::uint32_t maxReplyLength = std::uint32_t(1) << 20;

// A device list is asked for every two seconds while the check tab is shown. It holds an entry per
// attached device: the richest a daemon sends, a network device's with its service name and socket
// address, takes some 930 bytes written out, a cable's some 720. 128 devices, more than one USB bus can
// address, fit in 1 KiB each; a longer list is refused unread, and one within it decodes to no more than
// the 10 MiB the decoder allows its size.
inline constexpr int mostListedDevices = 128;
inline constexpr std::uint32_t maxDeviceListReply = mostListedDevices * 1024;

DeviceResult<QList<Device>> listDevices(const Endpoint& endpoint = Endpoint::system());
DeviceResult<PairRecord> readPairRecord(const QString& udid, const Endpoint& endpoint = Endpoint::system());
DeviceResult<std::shared_ptr<SocketStream>> connect(std::int64_t deviceId, std::uint16_t port,
                                                    const Endpoint& endpoint = Endpoint::system());

// One exchange on an open stream: the request goes out as XML, the reply may be any form. A reply
// longer than `maxReply`, its header counted, fails as a broken connection before it is read.
DeviceResult<platform::PlistDict> request(ByteStream& stream, platform::PlistDict message,
                                          std::uint32_t maxReply = maxReplyLength,
                                          platform::PlistAccount* account = nullptr);

std::optional<Device> parseDevice(const platform::PlistValue& entry);

}  // namespace iphone::USBMux

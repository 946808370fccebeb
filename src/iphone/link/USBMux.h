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

// The daemon answers with a device list (about a kilobyte a device), a pairing record (a few
// kilobytes) or a result number; a megabyte leaves room for many devices.
inline constexpr std::uint32_t maxReplyLength = std::uint32_t(1) << 20;

DeviceResult<QList<Device>> listDevices(const Endpoint& endpoint = Endpoint::system());
DeviceResult<PairRecord> readPairRecord(const QString& udid, const Endpoint& endpoint = Endpoint::system());
DeviceResult<std::shared_ptr<SocketStream>> connect(std::int64_t deviceId, std::uint16_t port,
                                                    const Endpoint& endpoint = Endpoint::system());

// One exchange on an open stream: the request goes out as XML, the reply may be any form.
DeviceResult<platform::PlistDict> request(ByteStream& stream, platform::PlistDict message);

std::optional<Device> parseDevice(const platform::PlistValue& entry);

}  // namespace iphone::USBMux

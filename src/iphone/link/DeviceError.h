#pragma once

#include "platform/Result.h"
#include "platform/plist/PropertyList.h"

#include <QString>
#include <cstdint>
#include <variant>

namespace iphone {

// The transport failure: of the daemon, the device socket, and the framing of every device reply.
struct USBMuxFailure {
    enum class Kind { refused, unavailable, notPaired, closed };
    Kind kind = Kind::closed;
    std::int64_t number = 0;  // refused: the daemon's result number, -1 when it gave none

    QString sentence() const;
    bool operator==(const USBMuxFailure&) const = default;
};

// The failure of the encrypted stream; status numbers are those shown to the user.
struct TLSFailure {
    enum class Kind { handshake, io, identity, peerCertificate };
    Kind kind = Kind::handshake;
    std::int32_t status = 0;  // handshake and io only

    QString sentence() const;
    bool operator==(const TLSFailure&) const = default;
};

// The reader's own failures: a device error it does not know (its text shown as it came), a locked
// device, a device that does not trust this host.
struct ReaderFailure {
    enum class Kind { unexpected, locked, notTrusted };
    Kind kind = Kind::unexpected;
    QString text;  // unexpected only

    QString sentence() const;
    bool operator==(const ReaderFailure&) const = default;
};

using DeviceError = std::variant<USBMuxFailure, TLSFailure, ReaderFailure, platform::PlistError>;

template <class T>
using DeviceResult = platform::Result<T, DeviceError>;

QString sentence(const DeviceError& error);

inline DeviceError closedFailure() { return USBMuxFailure{USBMuxFailure::Kind::closed}; }

// A reply's property list, decoded within its budget and by `account.deadline`: out of time, it fails
// as a device that stopped answering does.
DeviceResult<platform::PlistValue> decodeReply(const QByteArray& bytes, std::size_t limit, platform::PlistAccount& account);

}  // namespace iphone

#pragma once

#include "iphone/link/SocketStream.h"
#include "iphone/link/USBMux.h"

#include <memory>

using SSL = struct ssl_st;
using SSL_CTX = struct ssl_ctx_st;

namespace iphone {

// TLS 1.2 over an open device tunnel, as the client, with the host identity of the pairing record.
// The device is recognised only by a byte-for-byte comparison of its certificate with the record's;
// no trust store plays a part.
class TLSStream final : public ByteStream {
public:
    using Failure = TLSFailure;

    // Status numbers carried by handshake and io failures.
    static constexpr std::int32_t wouldBlock = -9803;      // the socket's timeout ran out
    static constexpr std::int32_t closedGraceful = -9805;  // the peer closed
    static constexpr std::int32_t closedAbort = -9806;     // the connection broke
    static constexpr std::int32_t protocolError = -9824;   // the TLS exchange itself failed (an alert, bad data)

    // Performs the whole handshake. After an identity or certificate failure the socket is left open
    // for its owner; after a failed handshake it is closed.
    static DeviceResult<std::shared_ptr<TLSStream>> create(std::shared_ptr<SocketStream> socket,
                                                           const USBMux::PairRecord& record);

    ~TLSStream() override;
    TLSStream(const TLSStream&) = delete;
    TLSStream& operator=(const TLSStream&) = delete;

    std::optional<DeviceError> write(const QByteArray& bytes) override;
    DeviceResult<QByteArray> read(qsizetype count) override;
    void close() override;
    std::optional<std::chrono::steady_clock::time_point> deadline() const override
    {
        return socket_ ? socket_->deadline() : std::nullopt;
    }

    struct Connection;  // what the I/O callbacks see: the descriptor and the last transport status

private:
    TLSStream() = default;

    std::shared_ptr<SocketStream> socket_;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    std::unique_ptr<Connection> connection_;
};

}  // namespace iphone

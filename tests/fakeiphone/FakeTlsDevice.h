#pragma once

#include <QByteArray>
#include <cstddef>
#include <optional>

using SSL = struct ssl_st;
using SSL_CTX = struct ssl_ctx_st;
struct x509_store_ctx_st;

namespace fakeiphone {

// The device side of an encrypted session on a tunnel the fake daemon handed over: it shows its own
// certificate, demands the host's and accepts only the expected one.
class FakeTlsDevice {
public:
    FakeTlsDevice(int fd, const QByteArray& certificatePem, const QByteArray& keyPem,
                  const QByteArray& expectedHostCertificatePem);
    ~FakeTlsDevice();
    FakeTlsDevice(const FakeTlsDevice&) = delete;
    FakeTlsDevice& operator=(const FakeTlsDevice&) = delete;

    bool accept();                                     // true when the handshake completed
    bool send(const QByteArray& bytes);                // one TLS record per call
    std::optional<QByteArray> receive(std::size_t n);  // exactly n application bytes
    void closeNotify();

    bool closeNotifyReceived() const;
    bool hostCertificateSeen() const { return seen_; }
    bool hostCertificateMatched() const { return matched_; }
    std::size_t applicationBytesReceived() const { return received_; }

private:
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    QByteArray expectedDer_;
    bool seen_ = false;
    bool matched_ = false;
    std::size_t received_ = 0;

    static int checkHost(::x509_store_ctx_st* store, void* self);
};

}  // namespace fakeiphone

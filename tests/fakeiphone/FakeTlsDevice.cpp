/*
 * Plays the device's side of TLS on a descriptor it does not own. The constructor loads the
 * device's certificate and key from PEM, sets two-second socket timeouts and keeps the expected
 * host certificate in DER form. During the handshake, checkHost compares the host's leaf
 * certificate with that DER byte for byte and records whether it was seen and whether it matched.
 * Each call clears the OpenSSL error queue, so a failure in one call does not carry over into the
 * next.
 */
#include "FakeTlsDevice.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <csignal>
#include <sys/socket.h>

namespace fakeiphone {

namespace {

// Yields null when the bytes hold no parsable certificate; the memory BIO only reads pem's buffer,
// so it is freed before returning.
X509* readCertificate(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

}  // namespace

// Takes the place of OpenSSL's chain verification: only the leaf is compared, so no chain, issuer
// or date check is made, and returning 0 fails the handshake.
int FakeTlsDevice::checkHost(X509_STORE_CTX* store, void* arg)
{
    auto* self = static_cast<FakeTlsDevice*>(arg);
    self->seen_ = true;
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    unsigned char* der = nullptr;
    // With der null, i2d_X509 allocates the buffer itself; a missing leaf gives -1, which leaves
    // matched_ false.
    const int n = leaf ? i2d_X509(leaf, &der) : -1;
    self->matched_ = n > 0 && QByteArray(reinterpret_cast<const char*>(der), n) == self->expectedDer_;
    OPENSSL_free(der);
    return self->matched_ ? 1 : 0;
}

FakeTlsDevice::FakeTlsDevice(int fd, const QByteArray& certificatePem, const QByteArray& keyPem,
                             const QByteArray& expectedHostCertificatePem)
{
    std::signal(SIGPIPE, SIG_IGN);  // the socket BIO writes without MSG_NOSIGNAL
    // A host that goes silent then makes reads and writes fail after two seconds instead of
    // blocking this thread forever.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    X509* expected = readCertificate(expectedHostCertificatePem);
    unsigned char* der = nullptr;
    const int n = i2d_X509(expected, &der);
    expectedDer_ = QByteArray(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    X509_free(expected);

    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_security_level(ctx_, 0);  // the host certificate may be signed with SHA-1
    X509* cert = readCertificate(certificatePem);
    BIO* keyBio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    SSL_CTX_use_certificate(ctx_, cert);
    SSL_CTX_use_PrivateKey(ctx_, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    // FAIL_IF_NO_PEER_CERT refuses a host that sends no certificate at all.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx_, &FakeTlsDevice::checkHost, this);
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd);
}

FakeTlsDevice::~FakeTlsDevice()
{
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ERR_clear_error();
}

bool FakeTlsDevice::accept()
{
    // Only 1 means a finished handshake; 0 and negative results both count as failure.
    const bool ok = SSL_accept(ssl_) == 1;
    ERR_clear_error();
    return ok;
}

bool FakeTlsDevice::send(const QByteArray& bytes)
{
    size_t written = 0;
    const bool ok = SSL_write_ex(ssl_, bytes.constData(), std::size_t(bytes.size()), &written) == 1;
    ERR_clear_error();
    return ok;
}

// Loops because one SSL_read_ex may return fewer bytes than asked; on failure the partial bytes
// are dropped, though received_ already counts them.
std::optional<QByteArray> FakeTlsDevice::receive(std::size_t n)
{
    QByteArray out(qsizetype(n), '\0');
    std::size_t at = 0;
    while (at < n) {
        size_t got = 0;
        if (SSL_read_ex(ssl_, out.data() + at, n - at, &got) != 1) {
            ERR_clear_error();
            return std::nullopt;
        }
        at += got;
        received_ += got;
    }
    return out;
}

bool FakeTlsDevice::closeNotifyReceived() const
{
    // Set only once an earlier read or shutdown has processed the host's close_notify.
    return (SSL_get_shutdown(ssl_) & SSL_RECEIVED_SHUTDOWN) != 0;
}

void FakeTlsDevice::closeNotify()
{
    // A single call sends this side's close_notify without waiting for the host's.
    SSL_shutdown(ssl_);
    ERR_clear_error();
}

}  // namespace fakeiphone

#include "iphone/link/TLSStream.h"

#include "iphone/link/Pem.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <sys/socket.h>

namespace iphone {

struct TLSStream::Connection {
    SocketStream* socket = nullptr;  // the tunnel; its deadline bounds every transfer
    std::int32_t lastStatus = 0;
    QByteArray pinnedDer;     // the device certificate of the pairing record
    bool verified = false;    // the device showed exactly that certificate
    bool mismatch = false;    // it showed another one
};

namespace {

using Kind = TLSFailure::Kind;

DeviceError tlsFailure(Kind kind, std::int32_t status = 0)
{
    return TLSFailure{kind, status};
}

// The transport under TLS: whole sends with MSG_NOSIGNAL, a read returns what one recv gives. No retry
// flags are ever set, so a timeout ends the TLS call, and the reason is kept in lastStatus.
int bioWrite(BIO* bio, const char* data, size_t length, size_t* written)
{
    auto* c = static_cast<TLSStream::Connection*>(BIO_get_data(bio));
    size_t done = 0;
    while (done < length) {
        if (!c->socket->armTimeouts()) {
            c->lastStatus = TLSStream::wouldBlock;
            *written = 0;
            return 0;
        }
        const ssize_t n = ::send(c->socket->fd(), data + done, length - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            c->lastStatus = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? TLSStream::wouldBlock
                                                                                : TLSStream::closedAbort;
            *written = 0;
            return 0;
        }
        done += size_t(n);
    }
    *written = done;
    return 1;
}

int bioRead(BIO* bio, char* data, size_t length, size_t* readBytes)
{
    auto* c = static_cast<TLSStream::Connection*>(BIO_get_data(bio));
    for (;;) {
        if (!c->socket->armTimeouts()) {
            c->lastStatus = TLSStream::wouldBlock;
            *readBytes = 0;
            return 0;
        }
        const ssize_t n = ::recv(c->socket->fd(), data, length, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
            *readBytes = size_t(n);
            return 1;
        }
        if (n == 0) c->lastStatus = TLSStream::closedGraceful;
        else if (errno == EAGAIN || errno == EWOULDBLOCK) c->lastStatus = TLSStream::wouldBlock;
        else c->lastStatus = TLSStream::closedAbort;
        *readBytes = 0;
        return 0;
    }
}

long bioCtrl(BIO*, int cmd, long, void*)
{
    return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

int bioCreate(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* deviceBioMethod()
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kestrova device tunnel");
        BIO_meth_set_write_ex(m, bioWrite);
        BIO_meth_set_read_ex(m, bioRead);
        BIO_meth_set_ctrl(m, bioCtrl);
        BIO_meth_set_create(m, bioCreate);
        return m;
    }();
    return method;
}

// Instead of a trust store: the device's leaf certificate must be the pairing record's, byte for
// byte. Returning 0 ends the handshake before this side has shown its own certificate.
int pinDeviceCertificate(X509_STORE_CTX* store, void* arg)
{
    auto* c = static_cast<TLSStream::Connection*>(arg);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    unsigned char* der = nullptr;
    const int length = leaf ? i2d_X509(leaf, &der) : -1;
    const bool same = length > 0 && length == c->pinnedDer.size()
        && CRYPTO_memcmp(der, c->pinnedDer.constData(), std::size_t(length)) == 0;
    OPENSSL_free(der);
    if (!same) {
        c->mismatch = true;
        X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
        return 0;
    }
    c->verified = true;
    return 1;
}

X509* parseCertificate(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, long(der.size()));
    if (cert && p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size()) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), std::size_t(bytes.size()));
}

// The host certificate (PEM only) and its RSA key (PEM, PKCS #1 or wrapped in PKCS #8) as the
// context's client identity.
bool useIdentity(SSL_CTX* ctx, const USBMux::PairRecord& record)
{
    const auto certDer = decodePem(record.hostCertificate);
    if (!certDer) return false;
    std::unique_ptr<X509, decltype(&X509_free)> cert(parseCertificate(*certDer), &X509_free);
    if (!cert) return false;

    auto keyDer = decodePem(record.hostPrivateKey);
    if (!keyDer) return false;
    auto inner = privateKeyDER(*keyDer);
    QByteArray& rsa = inner ? *inner : *keyDer;
    const auto* p = reinterpret_cast<const unsigned char*>(rsa.constData());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, long(rsa.size())),
                                                            &EVP_PKEY_free);
    wipe(*keyDer);
    if (inner) wipe(*inner);
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) return false;
    return SSL_CTX_use_certificate(ctx, cert.get()) == 1 && SSL_CTX_use_PrivateKey(ctx, key.get()) == 1
        && SSL_CTX_check_private_key(ctx) == 1;
}

// The status a failed TLS call stands for: the transport's reason when the transport failed, the
// peer's close, or the fixed protocol number.
std::int32_t statusOf(SSL* ssl, int ret, const TLSStream::Connection& c)
{
    const int error = SSL_get_error(ssl, ret);
    if (error == SSL_ERROR_ZERO_RETURN) return TLSStream::closedGraceful;
    if (c.lastStatus != 0) return c.lastStatus;
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return TLSStream::wouldBlock;
    return TLSStream::protocolError;
}

}  // namespace

DeviceResult<std::shared_ptr<TLSStream>> TLSStream::create(std::shared_ptr<SocketStream> socket,
                                                           const USBMux::PairRecord& record)
{
    std::shared_ptr<TLSStream> stream(new TLSStream());
    stream->context_ = SSL_CTX_new(TLS_client_method());
    if (!stream->context_) return tlsFailure(Kind::handshake, -1);
    SSL_CTX* ctx = stream->context_;

    stream->connection_ = std::make_unique<Connection>();
    Connection& c = *stream->connection_;
    const auto devicePem = decodePem(record.deviceCertificate);
    c.pinnedDer = devicePem ? *devicePem : record.deviceCertificate;
    if (X509* device = parseCertificate(c.pinnedDer)) {
        X509_free(device);
    } else {
        ERR_clear_error();
        return tlsFailure(Kind::peerCertificate);
    }

    // Pairing makes host certificates signed by their root with SHA-1, which every higher level
    // refuses. Trust here rests on the pinned certificate alone, so level 0 costs nothing, and it is
    // set on this context only. Anonymous and broken ciphers stay out all the same.
    SSL_CTX_set_security_level(ctx, 0);
    if (!useIdentity(ctx, record)) {
        ERR_clear_error();
        return tlsFailure(Kind::identity);
    }

    c.socket = socket.get();
    auto failHandshake = [&](std::int32_t status) {
        socket->close();
        return tlsFailure(Kind::handshake, status);
    };
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1
        || SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) != 1
        || SSL_CTX_set_cipher_list(ctx, "HIGH:MEDIUM:!aNULL:!eNULL:!MD5:!RC4:!3DES:!DES") != 1)
        return failHandshake(-1);
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, pinDeviceCertificate, &c);

    stream->ssl_ = SSL_new(ctx);
    BIO* bio = stream->ssl_ ? BIO_new(deviceBioMethod()) : nullptr;
    if (!bio) return failHandshake(-1);
    BIO_set_data(bio, &c);
    SSL_set_bio(stream->ssl_, bio, bio);

    c.lastStatus = 0;
    const int ret = SSL_connect(stream->ssl_);
    if (ret != 1) {
        const std::int32_t status = statusOf(stream->ssl_, ret, c);
        ERR_clear_error();
        if (c.mismatch) {
            socket->close();
            return tlsFailure(Kind::peerCertificate);
        }
        return failHandshake(status);
    }
    if (!c.verified) {
        socket->close();
        return tlsFailure(Kind::peerCertificate);
    }
    stream->socket_ = std::move(socket);
    return stream;
}

TLSStream::~TLSStream()
{
    if (socket_) socket_->close();
    SSL_free(ssl_);
    SSL_CTX_free(context_);
}

std::optional<DeviceError> TLSStream::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        connection_->lastStatus = 0;
        size_t written = 0;
        const int ret = SSL_write_ex(ssl_, bytes.constData() + done, std::size_t(bytes.size() - done), &written);
        if (ret != 1) {
            const std::int32_t status = statusOf(ssl_, ret, *connection_);
            ERR_clear_error();
            return tlsFailure(Kind::io, status);
        }
        done += qsizetype(written);
    }
    return std::nullopt;
}

DeviceResult<QByteArray> TLSStream::read(qsizetype count)
{
    // Filled in steps rather than allocated whole: the count often comes from the peer.
    constexpr qsizetype step = 1 << 20;
    QByteArray out;
    qsizetype filled = 0;
    while (filled < count) {
        if (filled == out.size()) out.resize(std::min(count, out.size() + step));
        connection_->lastStatus = 0;
        size_t got = 0;
        const int ret = SSL_read_ex(ssl_, out.data() + filled, std::size_t(out.size() - filled), &got);
        if (ret != 1) {
            const std::int32_t status = statusOf(ssl_, ret, *connection_);
            ERR_clear_error();
            return tlsFailure(Kind::io, status);
        }
        filled += qsizetype(got);
    }
    return out;
}

void TLSStream::close()
{
    // The close notification goes out only while the tunnel is open: once closed, the descriptor
    // number may already belong to another socket.
    if (!socket_ || socket_->isClosed()) return;
    connection_->lastStatus = 0;
    SSL_shutdown(ssl_);
    ERR_clear_error();
    socket_->close();
}

}  // namespace iphone

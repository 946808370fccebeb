#include "FakeTlsDevice.h"
#include "FakeUsbmuxd.h"
#include "TestEnvironment.h"
#include "TestPki.h"
#include "iphone/link/Pem.h"
#include "iphone/link/TLSStream.h"

#include <gtest/gtest.h>

#include <QDir>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <sys/socket.h>

using namespace std::chrono_literals;
using fakeiphone::FakeTlsDevice;
using fakeiphone::FakeUsbmuxd;
using fakeiphone::TestPki;
using iphone::TLSFailure;
using iphone::TLSStream;
namespace USBMux = iphone::USBMux;

namespace {

// Tampering with one Base64 line of a PEM text: a space at its end.
QByteArray spaceAfterFirstLine(const QByteArray& pem)
{
    QByteArray out = pem;
    const qsizetype firstBreak = out.indexOf('\n');
    const qsizetype secondBreak = out.indexOf('\n', firstBreak + 1);
    out.insert(secondBreak, ' ');
    return out;
}

QByteArray pemToDer(const QByteArray& pem)
{
    return *iphone::decodePem(pem);
}

struct DeviceSide {
    QByteArray certificate = TestPki::shared().deviceCertificatePem;
    QByteArray key = TestPki::shared().deviceKeyPem;
    std::function<void(FakeTlsDevice&)> afterHandshake = [](FakeTlsDevice&) {};
};

class TLSStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TestPki& pki = TestPki::shared();
        folder = testenv::testPath("");
        ASSERT_TRUE(QDir().mkpath(folder));
        fake = std::make_unique<FakeUsbmuxd>(folder);
        endpoint = USBMux::Endpoint{fake->socketPath(), 400ms, {}};
        record.hostID = "HOST";
        record.systemBUID = "BUID";
        record.hostCertificate = pki.hostCertificateSha1Pem;
        record.hostPrivateKey = pki.hostKeyPkcs1Pem;
        record.deviceCertificate = pki.deviceCertificatePem;
    }

    void serve(DeviceSide side)
    {
        fake->setPortHandler([this, side](int fd, std::uint16_t) {
            FakeTlsDevice device(fd, side.certificate, side.key, record.hostCertificate);
            const bool ok = device.accept();
            if (ok) side.afterHandshake(device);
            std::lock_guard lock(mutex);
            handshakeDone = ok;
            hostSeen = device.hostCertificateSeen();
            applicationBytes = device.applicationBytesReceived();
        });
    }

    std::shared_ptr<iphone::SocketStream> tunnel()
    {
        auto socket = USBMux::connect(1, 62078, endpoint);
        EXPECT_TRUE(socket.ok());
        return socket.value();
    }

    TLSFailure tlsError(const iphone::DeviceResult<std::shared_ptr<TLSStream>>& r)
    {
        EXPECT_FALSE(r.ok());
        if (r.ok()) return {};
        const auto* f = std::get_if<TLSFailure>(&r.error());
        EXPECT_NE(f, nullptr);
        return f ? *f : TLSFailure{};
    }

    // The device's results, once its handler has returned (the fake joins it on destruction).
    void finishDevice() { fake.reset(); }

    QString folder;
    std::unique_ptr<FakeUsbmuxd> fake;
    USBMux::Endpoint endpoint;
    USBMux::PairRecord record;
    std::mutex mutex;
    bool handshakeDone = false;
    bool hostSeen = false;
    std::size_t applicationBytes = 0;
};

}  // namespace

TEST_F(TLSStreamTest, HandshakeWithEachFormOfThePairingRecord)
{
    const TestPki& pki = TestPki::shared();
    struct Row {
        const char* name;
        QByteArray hostCertificate, hostKey, deviceCertificate;
    };
    const Row rows[] = {
        {"Pkcs1Sha1RootLf", pki.hostCertificateSha1Pem, pki.hostKeyPkcs1Pem, pki.deviceCertificatePem},
        {"Pkcs8Sha256CrLf", pki.hostCertificateSha256Pem, pki.hostKeyPkcs8Pem,
         fakeiphone::withCrLf(pki.deviceCertificatePem)},
        {"Pkcs8CrLfKeyDeviceDer", fakeiphone::withCrLf(pki.hostCertificateSha1Pem),
         fakeiphone::withCrLf(pki.hostKeyPkcs8Pem), pki.deviceCertificateDer},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        record.hostCertificate = row.hostCertificate;
        record.hostPrivateKey = row.hostKey;
        record.deviceCertificate = row.deviceCertificate;
        serve({.afterHandshake = [](FakeTlsDevice& d) {
            if (d.receive(4) == QByteArray("ping")) d.send("pong");
        }});
        auto stream = TLSStream::create(tunnel(), record);
        ASSERT_TRUE(stream.ok()) << iphone::sentence(stream.error()).toStdString();
        EXPECT_FALSE(stream.value()->write("ping").has_value());
        auto reply = stream.value()->read(4);
        ASSERT_TRUE(reply.ok());
        EXPECT_EQ(reply.value(), "pong");
        stream.value()->close();
    }
}

TEST_F(TLSStreamTest, IdentityFailuresLeaveTheSocketToItsOwner)
{
    const TestPki& pki = TestPki::shared();
    struct Row {
        const char* name;
        QByteArray hostCertificate, hostKey;
    };
    const Row rows[] = {
        {"HostCertificateAsDer", pemToDer(pki.hostCertificateSha1Pem), pki.hostKeyPkcs1Pem},
        {"SpaceInHostCertificate", spaceAfterFirstLine(pki.hostCertificateSha1Pem), pki.hostKeyPkcs1Pem},
        {"SpaceInHostKey", pki.hostCertificateSha1Pem, spaceAfterFirstLine(pki.hostKeyPkcs1Pem)},
        {"KeyIsACertificate", pki.hostCertificateSha1Pem, pki.rootCertificatePem},
        {"KeyOfAnotherCertificate", pki.hostCertificateSha1Pem, pki.deviceKeyPem},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        record.hostCertificate = row.hostCertificate;
        record.hostPrivateKey = row.hostKey;
        auto socket = tunnel();
        EXPECT_EQ(tlsError(TLSStream::create(socket, record)).kind, TLSFailure::Kind::identity);
        EXPECT_FALSE(socket->isClosed());
    }
    EXPECT_EQ(iphone::sentence(TLSFailure{TLSFailure::Kind::identity}), QString::fromUtf8("配对证书读取失败"));
}

TEST_F(TLSStreamTest, DeviceCertificateThatIsNeitherPemNorDer)
{
    record.deviceCertificate = spaceAfterFirstLine(TestPki::shared().deviceCertificatePem);
    auto socket = tunnel();
    EXPECT_EQ(tlsError(TLSStream::create(socket, record)).kind, TLSFailure::Kind::peerCertificate);
    EXPECT_FALSE(socket->isClosed());
}

TEST_F(TLSStreamTest, AnotherDeviceNeverSeesOurIdentityNorAByte)
{
    serve({.certificate = TestPki::shared().otherDeviceCertificatePem,
           .key = TestPki::shared().otherDeviceKeyPem,
           .afterHandshake = [](FakeTlsDevice& d) { d.receive(1); }});
    auto socket = tunnel();
    const TLSFailure failure = tlsError(TLSStream::create(socket, record));
    EXPECT_EQ(failure.kind, TLSFailure::Kind::peerCertificate);
    EXPECT_EQ(failure.sentence(), QString::fromUtf8("iPhone 的证书与配对记录不匹配"));
    EXPECT_TRUE(socket->isClosed());
    finishDevice();
    EXPECT_FALSE(handshakeDone);
    EXPECT_FALSE(hostSeen);
    EXPECT_EQ(applicationBytes, 0u);
}

TEST_F(TLSStreamTest, ReadsAcrossRecords)
{
    serve({.afterHandshake = [](FakeTlsDevice& d) {
        d.send("0123");
        d.send("456789");
        d.receive(1);
    }});
    auto stream = TLSStream::create(tunnel(), record);
    ASSERT_TRUE(stream.ok());
    auto ten = stream.value()->read(10);
    ASSERT_TRUE(ten.ok());
    EXPECT_EQ(ten.value(), "0123456789");
    EXPECT_TRUE(stream.value()->read(0).ok());
    stream.value()->write("x");
}

TEST_F(TLSStreamTest, PeerCloseAndStallGiveTheirStatus)
{
    struct Row {
        const char* name;
        std::function<void(FakeTlsDevice&)> device;
        std::int32_t status;
    };
    const Row rows[] = {
        {"CloseNotify", [](FakeTlsDevice& d) { d.closeNotify(); }, TLSStream::closedGraceful},
        {"DroppedConnection", [](FakeTlsDevice&) {}, TLSStream::closedGraceful},
        {"Stall", [](FakeTlsDevice& d) { d.receive(1); }, TLSStream::wouldBlock},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        serve({.afterHandshake = row.device});
        auto stream = TLSStream::create(tunnel(), record);
        ASSERT_TRUE(stream.ok());
        auto r = stream.value()->read(1);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(std::get<TLSFailure>(r.error()), (TLSFailure{TLSFailure::Kind::io, row.status}));
        stream.value()->close();
    }
    EXPECT_EQ(iphone::sentence(TLSFailure{TLSFailure::Kind::io, -9803}), QString::fromUtf8("加密连接中断（-9803）"));
}

TEST_F(TLSStreamTest, HandshakeWithAPeerThatHangsUp)
{
    fake->setPortHandler([](int fd, std::uint16_t) {
        // The device takes the client's first bytes and hangs up.
        char buf[4096];
        (void)::recv(fd, buf, 1, 0);
        ::shutdown(fd, SHUT_WR);
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
    });
    auto socket = tunnel();
    const TLSFailure failure = tlsError(TLSStream::create(socket, record));
    EXPECT_EQ(failure, (TLSFailure{TLSFailure::Kind::handshake, TLSStream::closedGraceful}));
    EXPECT_EQ(failure.sentence(), QString::fromUtf8("加密连接失败（-9805）"));
    EXPECT_TRUE(socket->isClosed());
}

TEST_F(TLSStreamTest, ClosingTwiceClosesTheSocketOnce)
{
    std::atomic<int> closeNotifications{0};
    serve({.afterHandshake = [&](FakeTlsDevice& d) {
        if (!d.receive(1) && d.closeNotifyReceived()) ++closeNotifications;
    }});
    auto socket = tunnel();
    auto stream = TLSStream::create(socket, record);
    ASSERT_TRUE(stream.ok());
    stream.value()->close();
    EXPECT_TRUE(socket->isClosed());
    stream.value()->close();
    stream.value().reset();
    finishDevice();
    EXPECT_EQ(closeNotifications.load(), 1);
}

// Why the device context lowers its security level: OpenSSL's default refuses a host certificate that
// its root signed with SHA-1, as pairing makes them.
TEST(TLSSecurityLevel, DefaultLevelRefusesASha1SignedHostCertificate)
{
    const QByteArray der = pemToDer(TestPki::shared().hostCertificateSha1Pem);
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, long(der.size()));
    ASSERT_NE(cert, nullptr);
    for (int level : {1, 0}) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_security_level(ctx, level);
        EXPECT_EQ(SSL_CTX_use_certificate(ctx, cert), level == 0 ? 1 : 0) << level;
        SSL_CTX_free(ctx);
    }
    X509_free(cert);
    ERR_clear_error();
}

TEST(Pem, DecodingRule)
{
    struct Row {
        const char* name;
        QByteArray text;
        std::optional<QByteArray> expected;
    };
    const Row rows[] = {
        {"Lf", "-----BEGIN X-----\nSGVs\nbG8=\n-----END X-----\n", QByteArray("Hello")},
        {"CrLfAndEmptyLines", "-----BEGIN X-----\r\n\r\nSGVs\r\nbG8=\r\n-----END X-----\r\n", QByteArray("Hello")},
        {"NoArmour", "SGVsbG8=", QByteArray("Hello")},
        {"TrailingSpace", "-----BEGIN X-----\nSGVs \nbG8=\n-----END X-----\n", std::nullopt},
        {"NotUtf8", QByteArray("\x30\x82\xFF\x01", 4), std::nullopt},
        {"BadPadding", "SGVsbG8", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(iphone::decodePem(row.text), row.expected) << row.name;
}

TEST(Pem, PrivateKeyUnwrapping)
{
    const TestPki& pki = TestPki::shared();
    const QByteArray pkcs8 = *iphone::decodePem(pki.hostKeyPkcs8Pem);
    const QByteArray pkcs1 = *iphone::decodePem(pki.hostKeyPkcs1Pem);
    EXPECT_EQ(iphone::privateKeyDER(pkcs8), pkcs1);
    EXPECT_EQ(iphone::privateKeyDER(pkcs1), std::nullopt);  // its third element is an integer

    struct Row {
        const char* name;
        QByteArray der;
        std::optional<QByteArray> expected;
    };
    const Row rows[] = {
        {"Minimal", QByteArray::fromHex("300a020100300004034b4559"), QByteArray("KEY")},
        {"ZeroLengthForm", QByteArray::fromHex("3080020100308004034b4559"), QByteArray("KEY")},
        {"OctetsRunPastEnd", QByteArray::fromHex("300a020100300004054b4559"), std::nullopt},
        {"FiveLengthBytes", QByteArray::fromHex("3085000000000a020100300004034b4559"), std::nullopt},
        {"NotASequence", QByteArray::fromHex("310a020100300004034b4559"), std::nullopt},
        {"Empty", QByteArray(), std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(iphone::privateKeyDER(row.der), row.expected) << row.name;
}

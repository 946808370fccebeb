#include "TestPki.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <array>
#include <cstdlib>
#include <memory>

namespace fakeiphone {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key rsaKey()
{
    Key key(EVP_RSA_gen(2048), &EVP_PKEY_free);
    if (!key) std::abort();
    return key;
}

Cert certificate(const char* commonName, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey,
                 const EVP_MD* digest, long serial, bool ca)
{
    Cert cert(X509_new(), &X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 86400);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert.get(), subjectKey);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
    if (X509_sign(cert.get(), issuerKey, digest) <= 0) std::abort();
    return cert;
}

QByteArray fromBio(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray out(data, qsizetype(n));
    BIO_free(bio);
    return out;
}

QByteArray pem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    return fromBio(bio);
}

QByteArray der(X509* cert)
{
    unsigned char* buf = nullptr;
    const int n = i2d_X509(cert, &buf);
    QByteArray out(reinterpret_cast<const char*>(buf), n);
    OPENSSL_free(buf);
    return out;
}

QByteArray pkcs1(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return fromBio(bio);
}

QByteArray pkcs8(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return fromBio(bio);
}

TestPki generate()
{
    TestPki pki;
    // The unpaired device shares the root's key: only its certificate has to differ.
    Key rootKey = rsaKey(), hostKey = rsaKey(), deviceKey = rsaKey();
    EVP_PKEY* otherKey = rootKey.get();
    Cert root = certificate("Kestrova Test Root", rootKey.get(), nullptr, rootKey.get(), EVP_sha256(), 1, true);
    Cert hostSha1 = certificate("Kestrova Test Host", hostKey.get(), root.get(), rootKey.get(), EVP_sha1(), 2, false);
    Cert hostSha256 = certificate("Kestrova Test Host", hostKey.get(), root.get(), rootKey.get(), EVP_sha256(), 3, false);
    Cert device = certificate("Kestrova Test Device", deviceKey.get(), root.get(), rootKey.get(), EVP_sha256(), 4, false);
    Cert other = certificate("Kestrova Test Device", otherKey, root.get(), rootKey.get(), EVP_sha256(), 5, false);
    pki.rootCertificatePem = pem(root.get());
    pki.hostCertificateSha1Pem = pem(hostSha1.get());
    pki.hostCertificateSha256Pem = pem(hostSha256.get());
    pki.hostKeyPkcs1Pem = pkcs1(hostKey.get());
    pki.hostKeyPkcs8Pem = pkcs8(hostKey.get());
    pki.deviceCertificatePem = pem(device.get());
    pki.deviceCertificateDer = der(device.get());
    pki.deviceKeyPem = pkcs8(deviceKey.get());
    pki.otherDeviceCertificatePem = pem(other.get());
    pki.otherDeviceKeyPem = pkcs8(otherKey);
    return pki;
}

// Key generation costs about a second, once per test process; the set is kept beside the build and
// shared by later processes. Test keys only: nothing real is ever signed with them.
TestPki cachedOrGenerated()
{
    const QString path = QStringLiteral(KESTROVA_TEST_PKI_CACHE);
    auto fields = [](TestPki& p) {
        return std::array<QByteArray*, 10>{&p.rootCertificatePem, &p.hostCertificateSha1Pem, &p.hostCertificateSha256Pem,
                                           &p.hostKeyPkcs1Pem,    &p.hostKeyPkcs8Pem,        &p.deviceCertificatePem,
                                           &p.deviceCertificateDer, &p.deviceKeyPem,        &p.otherDeviceCertificatePem,
                                           &p.otherDeviceKeyPem};
    };
    TestPki pki;
    QFile in(path);
    if (in.open(QIODevice::ReadOnly)) {
        QDataStream stream(&in);
        QByteArray tag;
        stream >> tag;
        for (QByteArray* f : fields(pki)) stream >> *f;
        if (tag == "kestrova-test-pki-1" && stream.status() == QDataStream::Ok && !pki.otherDeviceKeyPem.isEmpty())
            return pki;
    }
    pki = generate();
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QDataStream stream(&out);
        stream << QByteArray("kestrova-test-pki-1");
        for (QByteArray* f : fields(pki)) stream << *f;
        out.commit();
    }
    return pki;
}

}  // namespace

const TestPki& TestPki::shared()
{
    static const TestPki pki = cachedOrGenerated();
    return pki;
}

QByteArray withCrLf(const QByteArray& pem)
{
    QByteArray out = pem;
    return out.replace("\n", "\r\n");
}

}  // namespace fakeiphone

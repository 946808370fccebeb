#pragma once

#include <QByteArray>

namespace fakeiphone {

// Certificates and keys like those pairing makes, generated once per test run: a root; a host
// certificate signed by the root with SHA-1 and one with SHA-256; a device certificate signed by the
// root; a second device that nobody paired. RSA 2048.
struct TestPki {
    QByteArray rootCertificatePem;
    QByteArray hostCertificateSha1Pem;
    QByteArray hostCertificateSha256Pem;
    QByteArray hostKeyPkcs1Pem;  // "BEGIN RSA PRIVATE KEY"
    QByteArray hostKeyPkcs8Pem;  // "BEGIN PRIVATE KEY"
    QByteArray deviceCertificatePem;
    QByteArray deviceCertificateDer;
    QByteArray deviceKeyPem;
    QByteArray otherDeviceCertificatePem;
    QByteArray otherDeviceKeyPem;

    static const TestPki& shared();
};

// LF line ends to CR LF.
QByteArray withCrLf(const QByteArray& pem);

}  // namespace fakeiphone

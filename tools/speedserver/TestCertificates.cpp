/*
 * Makes a fresh two-level chain in memory: a self-signed P-256 CA and a P-256 server certificate
 * it signs. Each has a random serial and is valid from an hour ago to two days ahead. makeCert
 * fills the common fields, and addExtension attaches one X.509v3 extension. It works in a context
 * naming issuer and subject, so key identifiers can be derived. The pem helpers serialise results
 * through memory BIOs. generate returns empty strings if key generation, an extension or a
 * signature fails.
 */
#include "TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace speedserver {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

bool addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are both given so "hash" and "keyid" values can be computed from their
    // keys.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores its own copy, so this one is freed whether or not the add succeeded.
    X509_EXTENSION_free(ext);
    return ok;
}

Cert makeCert(EVP_PKEY* key, const std::string& commonName, X509* issuer)
{
    Cert cert(X509_new(), &X509_free);
    // Version numbers are zero-based, so 2 means X.509 v3.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the DER INTEGER serial positive.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour back leaves the certificate valid on a clock that runs a little behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // Without an issuer the certificate is self-issued: its subject doubles as the issuer.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

std::string pem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // BIO_get_mem_data points into the BIO's own memory, so the bytes are copied before BIO_free.
    std::string out(data, std::size_t(size));
    BIO_free(bio);
    return out;
}

std::string pem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string out(data, std::size_t(size));
    BIO_free(bio);
    return out;
}

}  // namespace

TestCertificates TestCertificates::generate(const std::vector<std::string>& dnsNames)
{
    Key caKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    Key leafKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!caKey || !leafKey) return {};

    // The CA gets its subject key identifier and signature first, because the leaf's "keyid"
    // authority identifier is read from it.
    Cert ca = makeCert(caKey.get(), "Kestrova test CA", nullptr);
    bool ok = addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") &&
              addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
              addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
              X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0;

    Cert leaf = makeCert(leafKey.get(), "localhost", ca.get());
    std::string san = "DNS:localhost,IP:127.0.0.1";
    for (const auto& n : dnsNames) san += ",DNS:" + n;
    ok = ok && addExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
         addExtension(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature") &&
         addExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
         addExtension(leaf.get(), ca.get(), NID_subject_alt_name, san) &&
         addExtension(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid") &&
         X509_sign(leaf.get(), caKey.get(), EVP_sha256()) > 0;
    if (!ok) return {};
    return {pem(ca.get()), pem(leaf.get()), pem(leafKey.get())};
}

}  // namespace speedserver

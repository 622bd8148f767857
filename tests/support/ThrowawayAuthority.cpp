/*
 * Builds a per-test certificate authority from an EC P-256 key and a self-signed certificate. It
 * issues server identities and intermediate authorities, returned as PEM. The object owns one key
 * and one certificate, freed in the destructor; moving hands both over and leaves the source null.
 * m_chainAbove carries the PEM of the intermediates from this authority upward, so IssueServer can
 * append it to a server's certificate. Signing failures are recorded through gtest rather than
 * thrown.
 */
#include "support/ThrowawayAuthority.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <utility>

namespace {

// Copies the memory BIO's contents out before freeing it, since BIO_get_mem_data only points into
// the BIO.
std::string CertificatePemOf(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

// Written without cipher or passphrase, so a server can load the key without a password callback.
std::string KeyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

// The context takes `issuer` as signer and `certificate` as subject, so "hash" reads the subject's
// public key and "keyid" reads the issuer's identifier. ASSERT_NE returns from this helper alone,
// with the value in the message.
void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    ASSERT_NE(extension, nullptr) << value;
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, not yet signed; self-issued when `issuer`
// is null.
X509* NewCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, long notBefore,
                     long notAfter) {
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    // A random 128-bit serial with the top bit cleared, so the ASN.1 INTEGER stays positive;
    // certificates from one authority differ without a counter.
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    // Both bounds are seconds from now: -3600 and 86400 give validity from an hour ago to a day
    // ahead, and two negative values give an expired certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(certificate), notAfter);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // The issuer name reuses the subject name, so the CN must already be added above.
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    return certificate;
}

}  // namespace

ThrowawayAuthority::ThrowawayAuthority(const std::string& commonName)
    : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")) {
    // The root is its own issuer in each extension, so its subject key identifier comes from its
    // own key; no authority key identifier is added.
    m_certificate = NewCertificate(m_key, commonName, nullptr, -3600, 86400);
    AddExtension(m_certificate, m_certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(m_certificate, m_certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(m_certificate, m_certificate, NID_subject_key_identifier, "hash");
    EXPECT_GT(X509_sign(m_certificate, m_key, EVP_sha256()), 0);
}

// A moved-from object holds nulls, which both free functions ignore.
ThrowawayAuthority::~ThrowawayAuthority() {
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

ThrowawayAuthority::ThrowawayAuthority(ThrowawayAuthority&& other) noexcept
    : m_key(std::exchange(other.m_key, nullptr)),
      m_certificate(std::exchange(other.m_certificate, nullptr)),
      m_chainAbove(std::move(other.m_chainAbove)) {}

std::string ThrowawayAuthority::CertificatePem() const { return CertificatePemOf(m_certificate); }

void ThrowawayAuthority::WriteBundle(const std::string& path) const {
    std::ofstream(path, std::ios::binary) << CertificatePem();
}

void ThrowawayAuthority::WriteToHashedFolder(const std::string& folder) const {
    char name[16];
    // The name is OpenSSL's subject hash in at least eight hex digits, then ".0", the name a CA
    // folder lookup uses.
    std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(m_certificate));
    WriteBundle(folder + "/" + name);
}

ServerIdentity ThrowawayAuthority::IssueServer(const ServerCertificateOptions& options) const {
    // Each server gets a fresh key and a certificate signed with this authority's key. Names,
    // usage and validity come from `options`, so a test can issue a certificate with the wrong
    // name, the wrong usage or expired dates.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* certificate = NewCertificate(key, "Velkar test server", m_certificate, options.notBefore,
                                       options.notAfter);
    AddExtension(certificate, m_certificate, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, m_certificate, NID_key_usage, "critical,digitalSignature");
    AddExtension(certificate, m_certificate, NID_ext_key_usage, options.usage);
    AddExtension(certificate, m_certificate, NID_subject_alt_name, options.names);
    AddExtension(certificate, m_certificate, NID_authority_key_identifier, "keyid");
    EXPECT_GT(X509_sign(certificate, m_key, EVP_sha256()), 0);
    ServerIdentity identity;
    identity.certificatePem = CertificatePemOf(certificate);
    identity.keyPem = KeyPem(key);
    // The leaf is followed by m_chainAbove: for a server under one intermediate, that is leaf then
    // intermediate, with the root left for the client's trust store.
    identity.chainPem = identity.certificatePem + m_chainAbove;
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

ThrowawayAuthority ThrowawayAuthority::IssueIntermediate(const std::string& commonName) const {
    // Built through the private default constructor, then given its own key and a certificate
    // signed with this authority's key.
    ThrowawayAuthority intermediate;
    intermediate.m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    intermediate.m_certificate = NewCertificate(intermediate.m_key, commonName, m_certificate, -3600, 86400);
    AddExtension(intermediate.m_certificate, m_certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(intermediate.m_certificate, m_certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(intermediate.m_certificate, m_certificate, NID_subject_key_identifier, "hash");
    AddExtension(intermediate.m_certificate, m_certificate, NID_authority_key_identifier, "keyid");
    EXPECT_GT(X509_sign(intermediate.m_certificate, m_key, EVP_sha256()), 0);
    // Its own certificate goes in front of the parent's chain. A root's chain is empty, so the
    // first intermediate holds only itself, and one beneath it holds both, lowest first.
    intermediate.m_chainAbove = intermediate.CertificatePem() + m_chainAbove;
    return intermediate;
}

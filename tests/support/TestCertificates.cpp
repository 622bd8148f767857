#include "support/TestCertificates.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// Turns a failed OpenSSL step into an exception, so construction stops at the first failure;
// `what` names the step.
void Check(bool done, const char* what) {
    if (!done) {
        throw std::runtime_error(std::string("test certificates: ") + what);
    }
}

Key NewKey() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Check(key != nullptr, "key");
    return key;
}

// Valid from a day ago for a day ahead, so clocks a little apart still agree.
Certificate NewCertificate(const std::string& commonName, EVP_PKEY* key, long serial,
                           const std::vector<std::pair<int, const char*>>& extensions, X509* issuer,
                           EVP_PKEY* issuerKey) {
    Certificate certificate(X509_new());
    X509* cert = certificate.get();
    // Version value 2 means X.509 v3, which certificates need in order to carry extensions.
    Check(X509_set_version(cert, 2) == 1, "version");
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // With no issuer the certificate is self-issued: it names itself as issuer and acts as its own
    // signer in the extension context. As a result, "keyid" comes from the signer's subject key
    // identifier.
    X509* signer = issuer ? issuer : cert;
    Check(X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1, "issuer");
    // The public key must be set before the extensions, because a subject key identifier of "hash"
    // is computed from it.
    Check(X509_set_pubkey(cert, key) == 1, "public key");
    X509V3_CTX context;
    X509V3_set_ctx(&context, signer, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // The extension's value doubles as the error text. X509_add_ext stores a copy, so the
        // local extension is freed on each pass.
        Check(extension && X509_add_ext(cert, extension, -1) == 1, value);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last, because any field changed after it would invalidate the signature.
    Check(X509_sign(cert, issuerKey, EVP_sha256()) > 0, "signature");
    return certificate;
}

template <typename Write>
void WritePem(const std::string& path, Write write) {
    FILE* file = std::fopen(path.c_str(), "w");
    Check(file != nullptr, "file");
    // The file is closed before the check, so a failed write does not leave it open. A failed
    // close also counts as failure.
    const bool written = write(file) == 1;
    Check(std::fclose(file) == 0 && written, "PEM");
}

}  // namespace

TestCertificates::TestCertificates() {
    const Key authorityKey = NewKey();
    const Certificate authority =
        NewCertificate("Velkar Test Authority", authorityKey.get(), 1,
                       {{NID_basic_constraints, "critical,CA:TRUE"},
                        {NID_key_usage, "critical,keyCertSign,cRLSign"},
                        {NID_subject_key_identifier, "hash"}},
                       nullptr, authorityKey.get());
    const Key serverKey = NewKey();
    const Certificate server =
        NewCertificate("127.0.0.1", serverKey.get(), 2,
                       {{NID_basic_constraints, "critical,CA:FALSE"},
                        {NID_ext_key_usage, "serverAuth"},
                        {NID_subject_alt_name, "IP:127.0.0.1"},
                        {NID_authority_key_identifier, "keyid"}},
                       authority.get(), authorityKey.get());

    WritePem(AuthorityFile(), [&](FILE* file) { return PEM_write_X509(file, authority.get()); });
    // The folder must exist before the copy is written. The copy's name is the subject hash in
    // eight hex digits plus ".0", the layout OpenSSL looks up in a CA folder; a hash of 0x1a2b3c
    // gives "001a2b3c.0".
    std::filesystem::create_directories(AuthorityFolder());
    const std::string hashed =
        fmt::format("{}/{:08x}.0", AuthorityFolder(), X509_subject_name_hash(authority.get()));
    WritePem(hashed, [&](FILE* file) { return PEM_write_X509(file, authority.get()); });
    WritePem(ServerCertificateFile(), [&](FILE* file) { return PEM_write_X509(file, server.get()); });
    WritePem(ServerKeyFile(), [&](FILE* file) {
        return PEM_write_PrivateKey(file, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
}

// A certificate authority made for one test (EC P-256 keys, SHA-256 signatures), and the
// TLS server identities and intermediate authorities it signs.
#pragma once

#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// A server's certificate and key as PEM; `chainPem` is what the server sends: its
// certificate, then the intermediates between it and the authority.
struct ServerIdentity {
    std::string certificatePem;
    std::string keyPem;
    std::string chainPem;
};

struct ServerCertificateOptions {
    // subjectAltName entries: "IP:127.0.0.1", "DNS:page.example".
    std::string names = "IP:127.0.0.1";
    // Validity, in seconds from now.
    long notBefore = -3600;
    long notAfter = 86400;
    // extendedKeyUsage.
    std::string usage = "serverAuth";
};

class ThrowawayAuthority {
public:
    explicit ThrowawayAuthority(const std::string& commonName);
    ~ThrowawayAuthority();
    ThrowawayAuthority(ThrowawayAuthority&&) noexcept;
    ThrowawayAuthority(const ThrowawayAuthority&) = delete;
    ThrowawayAuthority& operator=(const ThrowawayAuthority&) = delete;

    std::string CertificatePem() const;
    // The authority's certificate alone in `path`, as a CA bundle.
    void WriteBundle(const std::string& path) const;
    // The authority's certificate in `folder` under OpenSSL's hashed name, as c_rehash
    // would put it there.
    void WriteToHashedFolder(const std::string& folder) const;

    ServerIdentity IssueServer(const ServerCertificateOptions& options = {}) const;
    ThrowawayAuthority IssueIntermediate(const std::string& commonName) const;

private:
    ThrowawayAuthority() = default;

    EVP_PKEY* m_key = nullptr;
    X509* m_certificate = nullptr;
    // What a server this authority signs sends after its own certificate: this
    // authority's certificate and those above it, the root left out (empty for a root).
    std::string m_chainAbove;
};

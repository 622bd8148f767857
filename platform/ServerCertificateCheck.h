// A TLS server's certificate checked against the certificate authorities the user names
// in SSL_CERT_FILE (a PEM bundle) and SSL_CERT_DIR (hashed folders, ":" between them), as
// OpenSSL's own tools and curl read them: for a certificate that the system's store does
// not vouch for.
#pragma once

#include <string>

namespace platform {

struct UserCertificateAuthorities {
    std::string file;
    std::string folders;

    bool Empty() const { return file.empty() && folders.empty(); }
};

// The two variables as they stand now; both empty when neither is set.
UserCertificateAuthorities UserCertificateAuthoritiesFromEnvironment();

// True when `chainPem` (the server's certificate, then the intermediates it sent) leads
// to an authority of `authorities`, is valid now, may serve TLS servers and names `host`
// (a DNS name, or an IPv4 or IPv6 address without brackets). Certificates in the bundle
// or the folders are trusted as they stand, whether or not they are roots. `reason` (may
// be null) says why not.
bool ServerChainIsVouchedFor(const std::string& chainPem, const std::string& host,
                             const UserCertificateAuthorities& authorities, std::string* reason);

}  // namespace platform

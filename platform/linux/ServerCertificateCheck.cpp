/*
 * Checks a server's PEM certificate chain against only the certificate authorities the user names
 * through SSL_CERT_FILE and SSL_CERT_DIR. The first certificate in the text is the server's, and
 * any after it are intermediates. The authorities are loaded into a fresh store, and OpenSSL
 * verifies the chain for TLS server use and for the given host name or IP address. Every failure
 * returns false with a short reason and leaves this thread's OpenSSL error queue empty.
 */
#include "platform/ServerCertificateCheck.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <memory>

#include "platform/linux/BioDeleter.h"

namespace platform {

namespace {

struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ChainDeleter {
    void operator()(STACK_OF(X509) * chain) const { sk_X509_pop_free(chain, X509_free); }
};
struct StoreDeleter {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct StoreContextDeleter {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};

// Always false, so callers can return it directly; reason may be null when the caller wants no
// text.
bool Fail(std::string* reason, const std::string& text) {
    // What OpenSSL queued on the way is answered through `reason`, not left for the next
    // caller on this thread to find.
    ERR_clear_error();
    if (reason) {
        *reason = text;
    }
    return false;
}

bool IsAddress(const std::string& host) {
    // An in6_addr is large enough for either family's binary form.
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads the same as an empty one.
    return value ? value : "";
}

}  // namespace

UserCertificateAuthorities UserCertificateAuthoritiesFromEnvironment() {
    return {Variable("SSL_CERT_FILE"), Variable("SSL_CERT_DIR")};
}

bool ServerChainIsVouchedFor(const std::string& chainPem, const std::string& host,
                             const UserCertificateAuthorities& authorities, std::string* reason) {
    if (authorities.Empty()) {
        return Fail(reason, "neither SSL_CERT_FILE nor SSL_CERT_DIR is set");
    }
    if (host.empty()) {
        return Fail(reason, "no host name");
    }
    // A read-only memory BIO reads chainPem in place, without a copy of the text.
    const std::unique_ptr<BIO, BioDeleter> pem(BIO_new_mem_buf(chainPem.data(), static_cast<int>(chainPem.size())));
    if (!pem) {
        return Fail(reason, "out of memory");
    }
    const std::unique_ptr<X509, CertificateDeleter> server(PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr));
    if (!server) {
        return Fail(reason, "no server certificate");
    }
    const std::unique_ptr<STACK_OF(X509), ChainDeleter> intermediates(sk_X509_new_null());
    if (!intermediates) {
        return Fail(reason, "out of memory");
    }
    // Reads certificates until none is left. The stack owns each certificate it takes, so one
    // whose push failed must be freed here.
    while (X509* next = PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)) {
        if (!sk_X509_push(intermediates.get(), next)) {
            X509_free(next);
            return Fail(reason, "out of memory");
        }
    }
    // The end of the chain is queued as a read error.
    ERR_clear_error();

    const std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
    if (!store) {
        return Fail(reason, "out of memory");
    }
    // Only the sources that are set are loaded; a set source that cannot be loaded fails the check
    // rather than being skipped.
    if (!authorities.file.empty() && X509_STORE_load_file(store.get(), authorities.file.c_str()) != 1) {
        return Fail(reason, "cannot read SSL_CERT_FILE " + authorities.file);
    }
    if (!authorities.folders.empty() && X509_STORE_load_path(store.get(), authorities.folders.c_str()) != 1) {
        return Fail(reason, "cannot use SSL_CERT_DIR " + authorities.folders);
    }

    const std::unique_ptr<X509_STORE_CTX, StoreContextDeleter> check(X509_STORE_CTX_new());
    // The SSL server purpose makes verification require that the certificates allow TLS server
    // use.
    if (!check || X509_STORE_CTX_init(check.get(), store.get(), server.get(), intermediates.get()) != 1 ||
        X509_STORE_CTX_set_purpose(check.get(), X509_PURPOSE_SSL_SERVER) != 1) {
        return Fail(reason, "out of memory");
    }
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(check.get());
    // As curl does with a CA bundle: what the user put in it is trusted, root or not.
    X509_VERIFY_PARAM_set_flags(parameters, X509_V_FLAG_PARTIAL_CHAIN);
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An IP literal is matched against the certificate's IP address entries; anything else is
    // matched as a DNS name.
    const int named = IsAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str())
                                      : X509_VERIFY_PARAM_set1_host(parameters, host.data(), host.size());
    if (named != 1) {
        return Fail(reason, "unusable host name");
    }
    if (X509_verify_cert(check.get()) != 1) {
        // The context's error names the problem verification stopped at, such as an expired
        // certificate or a host that does not match.
        return Fail(reason, X509_verify_cert_error_string(X509_STORE_CTX_get_error(check.get())));
    }
    return true;
}

}  // namespace platform

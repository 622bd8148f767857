/*
 * Serves one fixed HTML page over TLS on loopback. The constructor loads the identity's chain and
 * key into an SSL context, then starts a SocketServer whose threads each run Serve for one
 * connection. Serve records each complete request line under the mutex for Requests to read. The
 * destructor stops the socket server first, joining its threads, before freeing the context those
 * threads use.
 */
#include "support/TlsPageServer.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace {

X509* ReadCertificate(BIO* pem) { return PEM_read_bio_X509(pem, nullptr, nullptr, nullptr); }

}  // namespace

TlsPageServer::TlsPageServer(const ServerIdentity& identity, std::string page) : m_page(std::move(page)) {
    m_context = SSL_CTX_new(TLS_server_method());
    // The chain PEM holds the leaf first: the first certificate read is the server's own, and each
    // later one is added as an extra chain certificate.
    BIO* chain = BIO_new_mem_buf(identity.chainPem.data(), static_cast<int>(identity.chainPem.size()));
    BIO* key = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
    X509* certificate = ReadCertificate(chain);
    bool ready = certificate && SSL_CTX_use_certificate(m_context, certificate) == 1;
    // SSL_CTX_use_certificate takes its own reference, so the local one is freed here, unlike the
    // intermediates.
    X509_free(certificate);
    while (X509* intermediate = ReadCertificate(chain)) {
        // The context takes the intermediate over.
        ready = ready && SSL_CTX_add_extra_chain_cert(m_context, intermediate) == 1;
    }
    EVP_PKEY* privateKey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
    ready = ready && privateKey && SSL_CTX_use_PrivateKey(m_context, privateKey) == 1;
    EVP_PKEY_free(privateKey);
    BIO_free(chain);
    BIO_free(key);
    // Reading past the last certificate leaves a "no start line" error queued. Clearing it keeps
    // that error from confusing later OpenSSL calls on this thread.
    ERR_clear_error();
    if (!ready) {
        SSL_CTX_free(m_context);
        throw std::runtime_error("unusable server identity");
    }
    m_server = std::make_unique<SocketServer>([this](int socket) { Serve(socket); });
}

TlsPageServer::~TlsPageServer() {
    m_server.reset();
    SSL_CTX_free(m_context);
}

std::string TlsPageServer::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(m_server->Port()); }

std::vector<std::string> TlsPageServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void TlsPageServer::Serve(int socket) {
    SSL* ssl = SSL_new(m_context);
    SSL_set_fd(ssl, socket);
    std::string head;
    // A client that refuses the certificate ends the handshake here.
    if (SSL_accept(ssl) == 1) {
        char buffer[4096];
        // Reads only up to the blank line ending the headers; any body is left unread.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
    }
    if (head.find("\r\n\r\n") != std::string::npos) {
        {
            std::lock_guard lock(m_mutex);
            // Only the request line is kept, such as "GET /news HTTP/1.1".
            m_requests.push_back(head.substr(0, head.find("\r\n")));
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                   std::to_string(m_page.size()) + "\r\nConnection: close\r\n\r\n" + m_page;
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ERR_clear_error();
}

// A real HTTPS server on 127.0.0.1 for one test: it presents the test's identity and
// answers every request with one HTML page, then closes the connection.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/SocketServer.h"
#include "support/ThrowawayAuthority.h"

typedef struct ssl_ctx_st SSL_CTX;

class TlsPageServer {
public:
    TlsPageServer(const ServerIdentity& identity, std::string page);
    ~TlsPageServer();

    // "https://127.0.0.1:N"
    std::string BaseUrl() const;
    // The request line of every request answered, in order.
    std::vector<std::string> Requests() const;

private:
    void Serve(int socket);

    SSL_CTX* m_context = nullptr;
    std::string m_page;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    // Last: its threads use the members above until it has gone.
    std::unique_ptr<SocketServer> m_server;
};

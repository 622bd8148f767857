/*
 * Listens on loopback at a port the kernel picks. Connections are accepted on one thread, and each
 * is served on a thread of its own through the given callback. The mutex guards the stopping flag,
 * the set of open sockets and the connection threads. The destructor sets the flag and shuts the
 * sockets down under that lock, so an accept that returns afterwards sees the flag and quits.
 */
#include "support/SocketServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

SocketServer::SocketServer(Serve serve) : m_serve(std::move(serve)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port stays 0, so bind takes any free port, and getsockname reads the chosen port back
    // into `address`.
    socklen_t size = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(m_listener, 64) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (m_listener >= 0) {
            ::close(m_listener);
        }
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

SocketServer::~SocketServer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Wakes the blocked accept and every blocked read.
        ::shutdown(m_listener, SHUT_RDWR);
        for (const int socket : m_open) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    m_acceptor.join();
    for (std::thread& connection : m_connections) {
        connection.join();
    }
    ::close(m_listener);
}

void SocketServer::Accept() {
    for (;;) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        // The lock is taken only after accept returns. A connection accepted while the destructor
        // holds the lock is therefore closed rather than served.
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            if (socket >= 0) {
                ::close(socket);
            }
            return;
        }
        if (socket < 0) {
            continue;
        }
        const int noDelay = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        m_open.insert(socket);
        // The thread erases its socket from m_open before closing it, under the lock. The
        // destructor thus never shuts down a descriptor number that has already been closed and
        // reused.
        m_connections.emplace_back([this, socket] {
            m_serve(socket);
            std::lock_guard done(m_mutex);
            m_open.erase(socket);
            ::close(socket);
        });
    }
}

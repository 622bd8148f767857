#include "e2e/RefusingConfigServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "support/ConfigEndpoint.h"

namespace {

// Waits for `fd` or the stop signal; false once stopped.
bool WaitReadable(int fd, int stopFd) {
    pollfd fds[] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    return ::poll(fds, 2, -1) > 0 && !fds[1].revents;
}

}  // namespace

RefusingConfigServer::RefusingConfigServer(int port) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 16) != 0) {
        if (m_listenFd >= 0) {
            ::close(m_listenFd);
        }
        throw std::runtime_error("cannot listen on port " + std::to_string(port));
    }
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    m_acceptor = std::thread([this] { Accept(); });
}

RefusingConfigServer::~RefusingConfigServer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_stopFd, &one, sizeof one);
    m_acceptor.join();
    for (std::thread& connection : m_connections) {
        connection.join();
    }
    ::close(m_listenFd);
    ::close(m_stopFd);
}

void RefusingConfigServer::Accept() {
    while (WaitReadable(m_listenFd, m_stopFd)) {
        const int connection = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([this, connection] { Converse(connection); });
        }
    }
}

void RefusingConfigServer::Converse(int connection) {
    bool config = false;
    std::string received;
    char buffer[4096];
    while (WaitReadable(connection, m_stopFd)) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) {
            // The client hung up: curl keeps a connection until its handle is cleaned up.
            if (config) {
                m_configClosed = true;
            }
            break;
        }
        received.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end; (end = received.find("\r\n\r\n")) != std::string::npos;) {
            const std::string request = received.substr(0, end);
            received.erase(0, end + 4);
            const bool isConfig = request.starts_with(std::string("GET ") + kConfigPath);
            if (isConfig) {
                config = true;
                ++m_configRequests;
            }
            const std::string answer = isConfig ? "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"
                                                : "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
            [[maybe_unused]] const auto sent = ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
    }
    ::close(connection);
}

/*
 * Runs a listener on a loopback port whose thread accepts connections and keeps them open without
 * reading or writing, so clients wait for an answer that never comes. An eventfd stops the thread.
 * The destructor writes to it and joins the thread before closing the accepted sockets, so only
 * the server thread touches m_connections until then.
 */
#include "support/HangingServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

#include "testkit/WaitUntil.h"

namespace {

// A socket bound to a free loopback port; answers the port.
int BindLoopback(int& fd) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays zero, so bind picks a free port, and getsockname reads back which one it
    // chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    return ntohs(address.sin_port);
}

}  // namespace

HangingServer::HangingServer() {
    m_port = BindLoopback(m_listenFd);
    ::listen(m_listenFd, 64);
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { Serve(); });
}

HangingServer::~HangingServer() {
    const std::uint64_t one = 1;
    // Any nonzero value wakes the poll on the stop descriptor; the write's result is not used.
    [[maybe_unused]] const auto written = ::write(m_stopFd, &one, sizeof one);
    m_thread.join();
    for (const int fd : m_connections) {
        ::close(fd);
    }
    ::close(m_listenFd);
    ::close(m_stopFd);
}

void HangingServer::Serve() {
    for (;;) {
        pollfd fds[] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        // A poll error or the stop signal ends the loop before any accept, so a connection still
        // pending at shutdown stays unaccepted.
        if (::poll(fds, 2, -1) < 0 || fds[1].revents) {
            return;
        }
        const int connection = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            // Kept open and never read, so the client sees a connection that is accepted but
            // silent.
            m_connections.push_back(connection);
            ++m_accepted;
        }
    }
}

std::string HangingServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

bool HangingServer::WaitForAccepted(int count, int timeoutMs) const {
    return WaitUntil([&] { return m_accepted >= count; }, std::chrono::milliseconds(timeoutMs));
}

std::string HangingServer::ClosedPortBaseUrl() {
    int fd = -1;
    // Binding without listening reserves a free port; after the close, connections to it are
    // refused unless something else binds it meanwhile.
    const int port = BindLoopback(fd);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port);
}

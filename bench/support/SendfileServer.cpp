/*
 * Serves one file over HTTP from a loopback socket. Start binds and listens, then hands the socket
 * to a thread running Serve, which accepts connections one at a time and passes each to Answer.
 * The destructor shuts the listening socket down to end that thread, joins it, and only then
 * closes the socket; m_listener is the state both threads share.
 */
#include "SendfileServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>
#include <utility>

SendfileServer::SendfileServer(std::string path) : m_path(std::move(path)) {}

SendfileServer::~SendfileServer() {
    if (m_listener >= 0) {
        // Wakes the accept below, which then ends the serving thread.
        ::shutdown(m_listener, SHUT_RDWR);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

std::string SendfileServer::Start(const std::string& target) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind takes a free port, which getsockname then reads back into
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // On failure m_listener may stay open; the destructor closes it.
        return {};
    }
    m_thread = std::thread(&SendfileServer::Serve, this);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + target;
}

void SendfileServer::Serve() {
    // A client gone mid-answer makes sendfile fail with EPIPE; the signal it also raises
    // stays blocked on this thread instead of ending the benchmark.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // Interrupted or aborted accepts are retried; any other error, such as the one after
            // the destructor's shutdown, ends the thread.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        Answer(connection);
        ::close(connection);
    }
}

void SendfileServer::Answer(int connection) const {
    std::string request;
    char buffer[4096];
    // The request is read only up to its end and never parsed, so any path gets the file. A peer
    // that closes first gets no answer.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    const int file = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (file < 0 || ::fstat(file, &info) != 0) {
        const std::string_view missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::send(connection, missing.data(), missing.size(), MSG_NOSIGNAL);
        if (file >= 0) {
            ::close(file);
        }
        return;
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                             std::to_string(info.st_size) + "\r\nConnection: close\r\n\r\n";
    // The body follows only when the whole header left in one send.
    if (::send(connection, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
        off_t offset = 0;
        while (offset < info.st_size) {
            // sendfile advances offset itself, so a large file may take several calls, each
            // sending the rest from where the last one stopped. Zero, or an error other than
            // EINTR, ends the body early.
            const ssize_t sent = ::sendfile(connection, file, &offset, static_cast<std::size_t>(info.st_size - offset));
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent <= 0) {
                break;
            }
        }
    }
    ::close(file);
}

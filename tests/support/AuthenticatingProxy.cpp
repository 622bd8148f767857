/*
 * SocketServer runs Serve for each accepted client, on its own threads. Serve reads request heads
 * one at a time from a buffer kept for the connection and records each one with whether its
 * Proxy-Authorization equals the Basic value built in the constructor. An unauthorized request
 * gets 407 and the next head is read from the same connection. An authorized CONNECT becomes a
 * tunnel, and an authorized absolute-address request is rewritten to a path and relayed; after
 * either, the connection ends. m_mutex guards the records because several client threads append to
 * them.
 */
#include "support/AuthenticatingProxy.h"

#include <netdb.h>
#include <openssl/evp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string_view>

namespace {

// Loops because send may write only part. MSG_NOSIGNAL makes a closed peer return an error instead
// of raising SIGPIPE in the test process.
bool SendAll(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(put);
    }
    return true;
}

// The next request's head from `client`, taken out of `buffer`; nullopt at the end.
std::optional<std::string> ReadHead(int client, std::string& buffer) {
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        char chunk[4096];
        const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return std::nullopt;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
    // For "GET / HTTP/1.1\r\nA: b\r\n\r\nXYZ" the head keeps each header line's CRLF and "XYZ"
    // stays in buffer, ready to be forwarded or read as the next head.
    std::string head = buffer.substr(0, end + 2);
    buffer.erase(0, end + 4);
    return head;
}

int Connect(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return -1;
    }
    int socket = -1;
    // Tries each resolved address until one connects; -1 when none does. SOCK_CLOEXEC keeps the
    // socket from being inherited across an exec.
    for (addrinfo* a = found; a && socket < 0; a = a->ai_next) {
        socket = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (socket >= 0 && ::connect(socket, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(socket);
            socket = -1;
        }
    }
    ::freeaddrinfo(found);
    return socket;
}

// Copies bytes both ways until either side ends.
void Relay(int client, int server) {
    pollfd sides[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char chunk[65536];
    for (;;) {
        // Waits with no timeout; a side that closes or fails also wakes poll, and its recv then
        // returns 0 or -1, which ends the relay.
        if (::poll(sides, 2, -1) < 0) {
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (sides[i].revents == 0) {
                continue;
            }
            const ssize_t got = ::recv(sides[i].fd, chunk, sizeof chunk, 0);
            if (got <= 0 || !SendAll(sides[1 - i].fd, std::string(chunk, static_cast<std::size_t>(got)))) {
                return;
            }
        }
    }
}

std::string WithoutCarriageReturn(std::string line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// "host:port" split, an IPv6 host without its brackets.
std::pair<std::string, std::string> Authority(const std::string& text, const std::string& defaultPort) {
    const std::size_t colon = text.rfind(':');
    std::string host = text;
    std::string port = defaultPort;
    if (colon != std::string::npos && text.find(']', colon) == std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.size() >= 2 && host.front() == '[') {
        host = host.substr(1, host.size() - 2);
    }
    return {host, port};
}

}  // namespace

AuthenticatingProxy::AuthenticatingProxy(const std::string& user, const std::string& password) {
    const std::string login = user + ":" + password;
    // Base64 needs 4 characters per started 3 bytes, plus one for the NUL that EVP_EncodeBlock
    // writes; "a:b" becomes "YTpi". The resize drops the NUL.
    std::string encoded(4 * ((login.size() + 2) / 3) + 1, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(login.data()), static_cast<int>(login.size()));
    encoded.resize(static_cast<std::size_t>(size));
    m_expected = "Basic " + encoded;
    // Created last, after m_expected is set, since its threads may call Serve at once.
    m_server = std::make_unique<SocketServer>([this](int client) { Serve(client); });
}

// Reset explicitly so every client thread is gone before the records and the mutex are destroyed.
AuthenticatingProxy::~AuthenticatingProxy() { m_server.reset(); }

std::vector<ProxyRecord> AuthenticatingProxy::Records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

void AuthenticatingProxy::Record(const std::string& requestLine, bool authorized) {
    std::lock_guard lock(m_mutex);
    m_records.push_back({requestLine, authorized});
}

void AuthenticatingProxy::Serve(int client) {
    std::string buffer;
    while (const auto head = ReadHead(client, buffer)) {
        std::istringstream lines(*head);
        std::string requestLine;
        std::getline(lines, requestLine);
        requestLine = WithoutCarriageReturn(requestLine);
        std::string forwarded;
        bool authorized = false;
        for (std::string line; std::getline(lines, line);) {
            line = WithoutCarriageReturn(line);
            const std::size_t colon = line.find(':');
            const std::string name = line.substr(0, colon);
            // The credentials are matched exactly after any leading spaces and are never
            // forwarded. Both connection headers are dropped because the proxy sets its own.
            if (strcasecmp(name.c_str(), "Proxy-Authorization") == 0) {
                const std::size_t value = line.find_first_not_of(' ', colon + 1);
                authorized = colon != std::string::npos && value != std::string::npos && line.substr(value) == m_expected;
            } else if (strcasecmp(name.c_str(), "Proxy-Connection") != 0 && strcasecmp(name.c_str(), "Connection") != 0) {
                forwarded += line + "\r\n";
            }
        }
        Record(requestLine, authorized);
        // Goes on to the next head on the same connection, so a client can retry with credentials
        // without reconnecting.
        if (!authorized) {
            if (!SendAll(client, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 "Proxy-Authenticate: Basic realm=\"velkar test proxy\"\r\n"
                                 "Content-Length: 0\r\n\r\n")) {
                return;
            }
            continue;
        }
        std::istringstream words(requestLine);
        std::string method, target, version;
        words >> method >> target >> version;
        if (method == "CONNECT") {
            const auto [host, port] = Authority(target, "443");
            const int server = Connect(host, port);
            // Bytes the client sent past the CONNECT head, already in buffer, go to the server
            // before relaying starts.
            if (server >= 0 && SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n") &&
                SendAll(server, buffer)) {
                Relay(client, server);
            }
            if (server >= 0) {
                ::close(server);
            }
            // A tunnel, whether it worked or not, ends the connection.
            return;
        }
        constexpr std::string_view kScheme = "http://";
        if (!target.starts_with(kScheme)) {
            SendAll(client, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        const std::size_t pathStart = target.find('/', kScheme.size());
        const std::string path = pathStart == std::string::npos ? "/" : target.substr(pathStart);
        const auto [host, port] = Authority(target.substr(kScheme.size(), pathStart - kScheme.size()), "80");
        const int server = Connect(host, port);
        if (server < 0) {
            SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        // "Connection: close" makes the server end after its single answer, which ends Relay; body
        // bytes already read follow the head.
        if (SendAll(server, method + " " + path + " " + version + "\r\n" + forwarded + "Connection: close\r\n\r\n" + buffer)) {
            Relay(client, server);
        }
        ::close(server);
        return;
    }
}

#include "testkit/LoopbackServer.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#include "testkit/ListeningSocketOptions.h"
#include "testkit/WaitUntil.h"

LoopbackServer::LoopbackServer() : LoopbackServer(std::make_unique<httplib::Server>(), "http") {}

LoopbackServer::LoopbackServer(const std::string& certificateFile, const std::string& keyFile)
    : LoopbackServer(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str()), "https") {
    if (!m_server->is_valid()) {
        throw std::runtime_error("cannot serve HTTPS with " + certificateFile);
    }
}

LoopbackServer::LoopbackServer(std::unique_ptr<httplib::Server> server, std::string scheme)
    : m_server(std::move(server)), m_scheme(std::move(scheme)) {
    // Without it, headers and body leave in two segments and every answer waits ~40 ms
    // for the client's delayed acknowledgement.
    m_server->set_tcp_nodelay(true);
    // Clients that keep their connection (the report kit) would hold the server's end
    // for httplib's default 5 s when the server stops.
    m_server->set_keep_alive_timeout(1);
    m_server->set_socket_options(ListeningSocketOptions);
    // Recorded on arrival: after the answer, two connections' threads could record out of order.
    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(req.target);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Stop() {
    m_server->stop();
    // listen_after_bind returns once its request threads are done.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::string LoopbackServer::Start(int port) {
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else if (m_server->bind_to_port("127.0.0.1", port)) {
        m_port = port;
    } else {
        m_port = -1;
    }
    if (m_port <= 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return BaseUrl();
}

std::string LoopbackServer::BaseUrl() const {
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> LoopbackServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool LoopbackServer::WaitForRequests(std::size_t count, int timeoutMs) const {
    return WaitUntil([&] { return Requests().size() >= count; }, std::chrono::milliseconds(timeoutMs));
}

// A launcher server on a given loopback port that answers the configuration request with
// 503 and every other request (the reports) with an empty 200, and sees when the client
// hangs up the configuration connection: the update worker's last act after a failed
// fetch, so the launcher has handled the failure by then.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class RefusingConfigServer {
public:
    // Throws when the port cannot be bound.
    explicit RefusingConfigServer(int port);
    ~RefusingConfigServer();
    RefusingConfigServer(const RefusingConfigServer&) = delete;
    RefusingConfigServer& operator=(const RefusingConfigServer&) = delete;

    int ConfigRequests() const { return m_configRequests; }
    bool ConfigConnectionClosed() const { return m_configClosed; }

private:
    void Accept();
    void Converse(int connection);

    int m_listenFd = -1;
    int m_stopFd = -1;
    std::atomic<int> m_configRequests{0};
    std::atomic<bool> m_configClosed{false};
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

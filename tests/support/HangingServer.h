// A TCP server on 127.0.0.1 that accepts every connection and never answers, run on its
// own thread for the life of the object; and the address of a port nobody listens on.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class HangingServer {
public:
    HangingServer();
    ~HangingServer();
    HangingServer(const HangingServer&) = delete;
    HangingServer& operator=(const HangingServer&) = delete;

    // "http://127.0.0.1:N"
    std::string BaseUrl() const;
    int AcceptedCount() const { return m_accepted; }
    bool WaitForAccepted(int count, int timeoutMs) const;

    // "http://127.0.0.1:N" of a port that was free a moment ago: connections are refused.
    static std::string ClosedPortBaseUrl();

private:
    void Serve();

    int m_listenFd = -1;
    int m_stopFd = -1;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::vector<int> m_connections;
    std::thread m_thread;
};

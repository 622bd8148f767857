// A TCP server on 127.0.0.1 for one test: each connection is served on a thread of its
// own. When the object goes it stops accepting, shuts every open connection down and
// waits for their threads.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class SocketServer {
public:
    // `serve` gets the connected socket and may keep it until it returns; the server
    // closes it after.
    using Serve = std::function<void(int socket)>;

    explicit SocketServer(Serve serve);
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    int Port() const { return m_port; }

private:
    void Accept();

    Serve m_serve;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    bool m_stopping = false;
    std::set<int> m_open;
    std::vector<std::thread> m_connections;
};

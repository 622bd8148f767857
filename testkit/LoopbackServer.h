// A real HTTP server on 127.0.0.1, run on its own thread for the life of the object.
// Routes go on Server() before Start(); what reached it can be read back.
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();

    httplib::Server& Server() { return m_server; }
    // Binds `port`, or a free one for 0, and starts serving; answers the base address
    // "http://127.0.0.1:N". Throws when the port cannot be bound.
    std::string Start(int port = 0);
    // Stops serving and waits for every request thread; an owner whose handlers use its
    // own members calls it before they go.
    void Stop();
    std::string BaseUrl() const;

    // Every request's path with its query ("/api/x?a=b"), in arrival order.
    std::vector<std::string> Requests() const;
    // Waits until at least `count` requests arrived or `timeoutMs` passed.
    bool WaitForRequests(std::size_t count, int timeoutMs) const;

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

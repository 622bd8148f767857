// A real HTTP server on 127.0.0.1 and a free port, run on its own thread for the life
// of the object. Tests add routes to Server() before Start(), and read what reached it.
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// httplib's listening socket options for every server of the tests: the address again at
// once (SO_REUSEADDR: httplib sets SO_REUSEPORT alone, so connections in TIME_WAIT keep a
// port from a new server, while a second live server could share it), and close-on-exec,
// so no process a test starts keeps a port open.
void ListeningSocketOptions(int socket);

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();

    httplib::Server& Server() { return m_server; }
    // Binds a free port and starts serving; answers the base address "http://127.0.0.1:N".
    std::string Start();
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

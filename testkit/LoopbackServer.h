// A real HTTP server on 127.0.0.1, run on its own thread for the life of the object;
// HTTPS when given a certificate. Routes go on Server() before Start(); what reached it
// can be read back.
#pragma once

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    LoopbackServer();
    // Serves HTTPS with the PEM certificate (chain) and key files.
    LoopbackServer(const std::string& certificateFile, const std::string& keyFile);
    ~LoopbackServer();

    httplib::Server& Server() { return *m_server; }
    // Binds `port`, or a free one for 0, and starts serving; answers the base address
    // "http://127.0.0.1:N" ("https://" with a certificate). Throws when the port cannot
    // be bound.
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
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server, std::string scheme);

    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

// A real HTTP proxy on 127.0.0.1 for one test that asks for a login with Basic
// authentication: a request without the right Proxy-Authorization gets 407 on a
// connection kept open; an authorized one is forwarded (an absolute address to its
// server with "Connection: close", a CONNECT as a tunnel). Every request is recorded.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/SocketServer.h"

struct ProxyRecord {
    std::string requestLine;
    bool authorized = false;
};

class AuthenticatingProxy {
public:
    AuthenticatingProxy(const std::string& user, const std::string& password);
    ~AuthenticatingProxy();

    int Port() const { return m_server->Port(); }
    std::vector<ProxyRecord> Records() const;

private:
    void Serve(int client);
    void Record(const std::string& requestLine, bool authorized);

    std::string m_expected;
    mutable std::mutex m_mutex;
    std::vector<ProxyRecord> m_records;
    // Last: its threads use the members above until it has gone.
    std::unique_ptr<SocketServer> m_server;
};

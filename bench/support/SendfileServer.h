// An archive served the plainest way Linux allows: one socket on 127.0.0.1, each request
// read up to its blank line and answered 200 with the whole file by sendfile(2). The
// sender copies nothing, so what a download reaches here is the receiving side's limit.
// One connection at a time: the benchmark runs its contenders one after another.
#pragma once

#include <string>
#include <thread>

class SendfileServer {
public:
    explicit SendfileServer(std::string path);
    ~SendfileServer();
    SendfileServer(const SendfileServer&) = delete;
    SendfileServer& operator=(const SendfileServer&) = delete;

    // Listens on a free port and answers the file's address; empty when it cannot listen.
    std::string Start(const std::string& target);

private:
    void Serve();
    void Answer(int connection) const;

    std::string m_path;
    int m_listener = -1;
    std::thread m_thread;
};

// The launcher server and game site for the benchmarks, on the port the loopback
// launcher is built for: the configuration, an archive streamed from disk (or the address
// of one served elsewhere), and the site's entry page, to which a script is added that
// calls back when the page has loaded (and may log in).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testkit/LoopbackServer.h"

class BenchServer {
public:
    // `sitePage`: the entry page's HTML as the site serves it.
    BenchServer(int port, std::string sitePage);
    ~BenchServer();

    std::string EntryUrl() const { return m_base + "/entry.html"; }
    void SetArchive(const std::string& path);
    // The configuration then names `address` for the archive; empty: this server's own.
    void SetArchiveAddress(const std::string& address);
    // Whether the entry page reports a successful login once it has loaded.
    void SetLogin(bool login);
    // When the entry page's first load call at or after `since` arrived; nullopt after
    // `timeout`. Calls of earlier runs (the install run's page included) do not count.
    std::optional<std::chrono::steady_clock::time_point> WaitForPageLoad(
        std::chrono::steady_clock::time_point since, std::chrono::seconds timeout);

private:
    std::string m_base;
    std::string m_sitePage;
    LoopbackServer m_loopback;
    std::mutex m_mutex;
    std::condition_variable m_loaded;
    std::vector<std::chrono::steady_clock::time_point> m_loadTimes;
    std::string m_archive;
    std::string m_archiveAddress;
    bool m_login = false;
};

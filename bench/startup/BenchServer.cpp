/*
 * Runs one loopback server with four routes: the configuration, the entry page, the load callback
 * and the archive. The handlers run on the server's threads. They share the m_mutex-guarded fields
 * with the setters and WaitForPageLoad. Each /loaded request stores its arrival time and wakes
 * m_loaded, on which WaitForPageLoad waits. The handlers capture this, so the server is stopped in
 * the destructor before the members go.
 */
#include "BenchServer.h"

#include <algorithm>
#include <utility>

#include "testkit/ArchiveFileAnswer.h"

namespace {

constexpr const char* kVersion = "1.0.0.1";

// The page as the site has it, with a script that reports the load (and may log in).
std::string EntryPage(const std::string& site, bool login) {
    // On the load event the script sends GET /loaded; when login is set it also calls
    // window.external.JavascriptToCsharp with a login result.
    const std::string script =
        std::string("<script>window.addEventListener('load', function () {"
                    " var call = new XMLHttpRequest(); call.open('GET', '/loaded'); call.send();") +
        (login ? " window.external.JavascriptToCsharp('LoginResult', 'true|bench');" : "") + " });</script>";
    std::string page = site;
    // The script goes before the last </body>; a page without one gets it appended at the end.
    const std::size_t end = page.rfind("</body>");
    page.insert(end == std::string::npos ? page.size() : end, script);
    return page;
}

}  // namespace

BenchServer::BenchServer(int port, std::string sitePage)
    : m_base("http://127.0.0.1:" + std::to_string(port)), m_sitePage(std::move(sitePage)) {
    httplib::Server& server = m_loopback.Server();
    server.Get("/api/tevra/dizidor/pelisand/client_config_pelisand.php",
               [this](const httplib::Request&, httplib::Response& res) {
                   std::string archive;
                   {
                       std::lock_guard lock(m_mutex);
                       // With no address set, the archive is this server's own /vk.zip. The same
                       // address serves both download keys, and one version serves both version
                       // keys.
                       archive = m_archiveAddress.empty() ? m_base + "/vk.zip" : m_archiveAddress;
                   }
                   res.set_content("EntryUrl=" + EntryUrl() + "\nCustomParameters=bench\n"
                                   "ClientDownloadUrl=" + archive + "\nClient32DownloadUrl=" + archive +
                                   "\nClientVersion=" + kVersion +
                                   "\nClientMiniUpdateVersion=" + kVersion + "\n",
                                   "text/plain");
               });
    server.Get("/entry.html", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        res.set_content(EntryPage(m_sitePage, m_login), "text/html; charset=utf-8");
    });
    server.Get("/loaded", [this](const httplib::Request&, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        // The time is taken on arrival at the server, so a measured load includes the request's
        // trip.
        m_loadTimes.push_back(std::chrono::steady_clock::now());
        m_loaded.notify_all();
    });
    server.Get("/vk.zip", [this](const httplib::Request&, httplib::Response& res) {
        std::string path;
        {
            std::lock_guard lock(m_mutex);
            // The path is copied under the lock and streamed outside it, so a long download does
            // not block the setters or the other handlers.
            path = m_archive;
        }
        AnswerWithArchiveFile(res, path);
    });
    // The handlers are registered before Start, so no request reaches a route that is still
    // missing.
    m_loopback.Start(port);
}

// The handlers use the members: every request is done before they go.
BenchServer::~BenchServer() { m_loopback.Stop(); }

void BenchServer::SetArchive(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_archive = path;
}

void BenchServer::SetArchiveAddress(const std::string& address) {
    std::lock_guard lock(m_mutex);
    m_archiveAddress = address;
}

void BenchServer::SetLogin(bool login) {
    std::lock_guard lock(m_mutex);
    m_login = login;
}

std::optional<std::chrono::steady_clock::time_point> BenchServer::WaitForPageLoad(
    std::chrono::steady_clock::time_point since, std::chrono::seconds timeout) {
    std::unique_lock lock(m_mutex);
    std::optional<std::chrono::steady_clock::time_point> loaded;
    // wait_for with a predicate returns either when a time at or after since exists or when the
    // timeout passes; on a timeout, loaded stays empty.
    m_loaded.wait_for(lock, timeout, [&] {
        const auto first = std::find_if(m_loadTimes.begin(), m_loadTimes.end(),
                                        [&](auto time) { return time >= since; });
        if (first != m_loadTimes.end()) {
            loaded = *first;
        }
        return loaded.has_value();
    });
    // Drops the times before since and those up to the one returned, keeping later loads for a
    // later call. For times 1, 5 and 7 with since 4, it returns 5, erases 1 and 5, and keeps 7.
    std::erase_if(m_loadTimes, [&](auto time) { return time < since || (loaded && time <= *loaded); });
    return loaded;
}

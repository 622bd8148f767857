#include "BenchServer.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr const char* kVersion = "1.0.0.1";

std::string EntryPage(bool login) {
    return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Velkar</title>"
                       "</head><body><h1>Velkar</h1><script>"
                       "window.addEventListener('load', function () {"
                       " var call = new XMLHttpRequest(); call.open('GET', '/loaded'); call.send();") +
           (login ? " window.external.JavascriptToCsharp('LoginResult', 'true|bench');" : "") +
           " });</script></body></html>";
}

}  // namespace

BenchServer::BenchServer(int port) : m_base("http://127.0.0.1:" + std::to_string(port)) {
    m_server.set_tcp_nodelay(true);
    m_server.Get("/api/tevra/dizidor/pelisand/client_config_pelisand.php",
                 [this](const httplib::Request&, httplib::Response& res) {
                     const std::string archive = m_base + "/vk.zip";
                     res.set_content("EntryUrl=" + EntryUrl() + "\nCustomParameters=bench\n"
                                     "ClientDownloadUrl=" + archive + "\nClient32DownloadUrl=" + archive +
                                     "\nClientVersion=" + kVersion +
                                     "\nClientMiniUpdateVersion=" + kVersion + "\n",
                                     "text/plain");
                 });
    m_server.Get("/entry.html", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        res.set_content(EntryPage(m_login), "text/html; charset=utf-8");
    });
    m_server.Get("/loaded", [this](const httplib::Request&, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        m_loadTimes.push_back(std::chrono::steady_clock::now());
        m_loaded.notify_all();
    });
    m_server.Get("/vk.zip", [this](const httplib::Request&, httplib::Response& res) { ServeArchive(res); });
    if (!m_server.bind_to_port("127.0.0.1", port)) {
        throw std::runtime_error("port " + std::to_string(port) + " is taken");
    }
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

BenchServer::~BenchServer() {
    m_server.stop();
    m_thread.join();
}

void BenchServer::SetArchive(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_archive = path;
}

void BenchServer::SetLogin(bool login) {
    std::lock_guard lock(m_mutex);
    m_login = login;
}

std::optional<std::chrono::steady_clock::time_point> BenchServer::WaitForPageLoad(
    std::chrono::steady_clock::time_point since, std::chrono::seconds timeout) {
    std::unique_lock lock(m_mutex);
    std::optional<std::chrono::steady_clock::time_point> loaded;
    m_loaded.wait_for(lock, timeout, [&] {
        const auto first = std::find_if(m_loadTimes.begin(), m_loadTimes.end(),
                                        [&](auto time) { return time >= since; });
        if (first != m_loadTimes.end()) {
            loaded = *first;
        }
        return loaded.has_value();
    });
    std::erase_if(m_loadTimes, [&](auto time) { return time < since || (loaded && time <= *loaded); });
    return loaded;
}

void BenchServer::ServeArchive(httplib::Response& res) {
    std::string path;
    {
        std::lock_guard lock(m_mutex);
        path = m_archive;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        res.status = 404;
        return;
    }
    res.set_header("ETag", "\"" + std::to_string(info.st_mtime) + "-" + std::to_string(info.st_size) + "\"");
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    res.set_content_provider(static_cast<std::size_t>(info.st_size), "application/zip",
                             [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 std::vector<char> buffer(std::min<std::size_t>(length, 1 << 20));
                                 file->seekg(static_cast<std::streamoff>(offset));
                                 file->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                                 const auto got = static_cast<std::size_t>(file->gcount());
                                 return got > 0 && sink.write(buffer.data(), got);
                             });
}

// A local stand-in for the launcher server and the game site: the configuration
// endpoint, the two report endpoints (printed as they arrive), the game archive with
// byte ranges, and an entry page with a login form.
//
// What it prints, one record a line, fields apart by tabs:
//   [event]<TAB>key=value...     a report to the event endpoint and its parameters
//   [report]<TAB>key=value...    a report to the error endpoint
//   [download]<TAB>range=value   an archive request and its Range header ("" for all of it)
// A tab, line break, carriage return or backslash inside a value is written as \t, \n,
// \r or \\.
#include <httplib.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    int port = 8090;
    std::string archive;
    std::string site;
    std::string version = "1.0.0.1";
    // Archive bytes per second; 0 sends as fast as the connection goes. A slow archive
    // lets a player watch the progress and a test stop a launcher half way.
    long long rate = 0;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--port") {
            options.port = std::atoi(value.c_str());
        } else if (name == "--archive") {
            options.archive = value;
        } else if (name == "--site") {
            options.site = value;
        } else if (name == "--version") {
            options.version = value;
        } else if (name == "--rate") {
            options.rate = std::atoll(value.c_str());
        }
    }
    return options;
}

std::string Escaped(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\\': escaped += "\\\\"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Request threads print at the same time: each record leaves whole, under one lock.
void PrintRecord(const std::string& kind,
                 const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string line = "[" + kind + "]";
    for (const auto& [key, value] : fields) {
        line += "\t" + Escaped(key) + "=" + Escaped(value);
    }
    line += "\n";
    static std::mutex output;
    std::lock_guard lock(output);
    std::cout << line << std::flush;
}

void PrintReport(const char* kind, const httplib::Request& req) {
    PrintRecord(kind, {req.params.begin(), req.params.end()});
}

// The port again at once, though connections of an earlier server on it still wait in
// TIME_WAIT (httplib sets SO_REUSEPORT alone, which lets a second live server share the
// port instead); and not left open in processes started from here.
void ListeningSocketOptions(int socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
}

// Streams the archive from disk (ranges are cut by the server), so a large archive
// costs no memory of its own.
void ServeArchive(const Options& options, const httplib::Request& req, httplib::Response& res) {
    struct stat info {};
    if (::stat(options.archive.c_str(), &info) != 0) {
        res.status = 404;
        return;
    }
    auto file = std::make_shared<std::ifstream>(options.archive, std::ios::binary);
    if (!*file) {
        res.status = 404;
        return;
    }
    PrintRecord("download", {{"range", req.get_header_value("Range")}});
    res.set_header("ETag", "\"" + std::to_string(info.st_mtime) + "-" +
                               std::to_string(info.st_size) + "\"");
    const long long rate = options.rate;
    res.set_content_provider(
        static_cast<std::size_t>(info.st_size), "application/zip",
        [file, rate](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // A tenth of a second's worth per block when throttled.
            const std::size_t block =
                rate > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(rate / 10)) : 1 << 16;
            std::vector<char> buffer(std::min(length, block));
            file->seekg(static_cast<std::streamoff>(offset));
            file->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(file->gcount());
            if (got == 0 || !sink.write(buffer.data(), got)) {
                return false;
            }
            if (rate > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(
                    static_cast<long long>(got) * 1000000 / rate));
            }
            return true;
        });
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (options.archive.empty() || options.site.empty()) {
        std::cerr << "usage: velkar-demo-server --archive vk.zip --site DIR [--port N] "
                     "[--version V] [--rate BYTES_PER_SECOND]\n";
        return 2;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(options.port);
    httplib::Server server;
    // Headers and body leave in one segment, not ~40 ms apart.
    server.set_tcp_nodelay(true);
    server.set_socket_options(ListeningSocketOptions);

    server.Get("/api/tevra/dizidor/pelisand/client_config_pelisand.php",
               [&](const httplib::Request&, httplib::Response& res) {
                   const std::string archiveUrl = base + "/download/{ditch_name}/vk-{version}.zip";
                   res.set_content("EntryUrl=" + base + "/entry.html\n"
                                   "CustomParameters=server:demo;region:local\n"
                                   "ClientDownloadUrl=" + archiveUrl + "\n"
                                   "Client32DownloadUrl=" + archiveUrl + "\n"
                                   "ClientVersion=" + options.version + "\n"
                                   "ClientMiniUpdateVersion=" + options.version + "\n",
                                   "text/plain; charset=utf-8");
               });
    server.Get("/api/laucher_info.php", [](const httplib::Request& req, httplib::Response&) {
        PrintReport("event", req);
    });
    server.Get("/api/laucher_error.php", [](const httplib::Request& req, httplib::Response&) {
        PrintReport("report", req);
    });

    server.Get("/download/pelisand/vk-" + options.version + ".zip",
               [&](const httplib::Request& req, httplib::Response& res) {
                   ServeArchive(options, req, res);
               });
    server.set_mount_point("/", options.site);

    if (!server.bind_to_port("127.0.0.1", options.port)) {
        std::cerr << "cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    // Bound and listening: connections wait for the loop below from here on.
    std::cout << "Velkar demo server on " << base << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}

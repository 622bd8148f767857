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

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "testkit/ArchiveFileAnswer.h"
#include "testkit/ListeningSocketOptions.h"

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
                   // Printed before the first byte leaves: the body is sent after the handler.
                   if (AnswerWithArchiveFile(res, options.archive, options.rate)) {
                       PrintRecord("download", {{"range", req.get_header_value("Range")}});
                   }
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

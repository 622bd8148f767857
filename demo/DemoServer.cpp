// A local stand-in for the launcher server and the game site: the configuration
// endpoint, the two report endpoints (printed as they arrive), the game archive with
// byte ranges, and an entry page with a login form.
#include <httplib.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

struct Options {
    int port = 8090;
    std::string archive;
    std::string site;
    std::string version = "1.0.0.1";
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
        }
    }
    return options;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void PrintReport(const char* kind, const httplib::Request& req) {
    std::cout << "[" << kind << "]";
    for (const auto& [key, value] : req.params) {
        std::cout << " " << key << "=" << value;
    }
    std::cout << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (options.archive.empty() || options.site.empty()) {
        std::cerr << "usage: velkar-demo-server --archive vk.zip --site DIR [--port N] [--version V]\n";
        return 2;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(options.port);
    httplib::Server server;

    server.Get("/api/tevra/dizidor/pelisand/client_config_pelisand.php",
               [&](const httplib::Request&, httplib::Response& res) {
                   const std::string archiveUrl = base + "/download/{ditch_name}/vk-{version}.zip";
                   res.set_content("EntryUrl=" + base + "/entry.html\n"
                                   "CustomParameters=server=demo;region=local\n"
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
               [&](const httplib::Request&, httplib::Response& res) {
                   struct stat info {};
                   if (::stat(options.archive.c_str(), &info) != 0) {
                       res.status = 404;
                       return;
                   }
                   res.set_header("ETag", "\"" + std::to_string(info.st_mtime) + "-" +
                                              std::to_string(info.st_size) + "\"");
                   res.set_content(ReadFile(options.archive), "application/zip");
               });
    server.set_mount_point("/", options.site);

    std::cout << "Velkar demo server on " << base << std::endl;
    if (!server.listen("127.0.0.1", options.port)) {
        std::cerr << "cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    return 0;
}

// Throughput and memory of the archive download over loopback. The launcher side is the
// download part of CGameRemoteConfig::OnDownLoad (archive file, transfer handle,
// ArchiveTransfer; the extraction is left out), run in a process of its own; beside it
// `curl -s -o` fetches the same file into the same folder in the same run. Printed: both
// throughputs, their ratio, and the downloaders' peak resident memory for two sizes.
//
//   archive_download_bench [MiB ...]        sizes to measure, default 1024 and 256
//   archive_download_bench --download DIR URL   the launcher side alone (used by the above)
#include <curl/curl.h>
#include <fcntl.h>
#include <httplib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Stopwatch.h"
#include "app/CWebApp.h"
#include "install/ArchiveFile.h"
#include "install/ArchiveTransfer.h"
#include "platform/CurlHandles.h"

namespace {

constexpr int kRounds = 3;
constexpr std::size_t kServerChunk = 4 * 1024 * 1024;

int DownloadAlone(const std::string& folder, const std::string& url) {
    theApp.SettleFolders(folder);
    ArchiveFile archive;
    if (!archive.Open(folder + "/vk.zip")) {
        return 2;
    }
    platform::CurlEasy curl(curl_easy_init());
    ArchiveTransfer transfer(curl.get(), archive, url, nullptr);
    return transfer.Run() == ArchiveTransfer::ARCHIVE_DOWNLOADED ? 0 : 1;
}

// A scratch folder on tmpfs when there is one, so the disk does not set the pace.
std::string ScratchFolder() {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "velkar-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

void WriteRandomFile(const std::string& path, std::size_t size) {
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1024 * 1024 / 8);
    FILE* file = std::fopen(path.c_str(), "wb");
    for (std::size_t written = 0; written < size; written += block.size() * 8) {
        for (auto& word : block) {
            word = random();
        }
        std::fwrite(block.data(), 1, std::min(block.size() * 8, size - written), file);
    }
    std::fclose(file);
}

struct Measure {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

Measure RunProcess(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    Measure measure;
    Stopwatch watch;
    // fork, not posix_spawn: a child spawned with a shared address space inherits this
    // process's peak resident size, which would hide its own.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        return measure;
    }
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    measure.seconds = watch.Microseconds() / 1e6;
    measure.peakKiB = usage.ru_maxrss;
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measure;
}

// The archive mapped and written to the socket in large blocks, so the server is not
// what limits the figures.
class MappedServer {
public:
    explicit MappedServer(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat info {};
        ::fstat(fd, &info);
        m_size = static_cast<std::size_t>(info.st_size);
        m_data = static_cast<const char*>(::mmap(nullptr, m_size, PROT_READ, MAP_SHARED, fd, 0));
        ::close(fd);
        m_server.Get("/vk.zip", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(m_size, "application/zip",
                                          [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                              return sink.write(m_data + offset, std::min(length, kServerChunk));
                                          });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~MappedServer() {
        m_server.stop();
        m_thread.join();
        ::munmap(const_cast<char*>(m_data), m_size);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/vk.zip"; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
};

Measure Best(const std::vector<Measure>& rounds) {
    Measure best = rounds.front();
    for (const Measure& round : rounds) {
        if (round.ok && (!best.ok || round.seconds < best.seconds)) {
            best.seconds = round.seconds;
            best.ok = true;
        }
        best.peakKiB = std::max(best.peakKiB, round.peakKiB);
    }
    return best;
}

void MeasureSize(const std::string& self, const std::string& scratch, std::size_t mebibytes) {
    const std::size_t size = mebibytes * 1024 * 1024;
    const std::string source = scratch + "/source.zip";
    const std::string launcherFolder = scratch + "/launcher";
    const std::string curlFile = scratch + "/curl.zip";
    WriteRandomFile(source, size);
    std::filesystem::create_directories(launcherFolder);
    MappedServer server(source);

    std::vector<Measure> launcher;
    std::vector<Measure> curl;
    std::vector<Measure> toNowhere;
    for (int round = 0; round < kRounds; ++round) {
        toNowhere.push_back(RunProcess({"curl", "-s", "-o", "/dev/null", server.Url()}));
        std::filesystem::remove(launcherFolder + "/vk.zip");
        std::filesystem::remove(launcherFolder + "/tempdownload.dat");
        launcher.push_back(RunProcess({self, "--download", launcherFolder, server.Url()}));
        std::filesystem::remove(curlFile);
        curl.push_back(RunProcess({"curl", "-s", "-o", curlFile, server.Url()}));
    }
    const Measure ours = Best(launcher);
    const Measure theirs = Best(curl);
    const Measure withoutDisk = Best(toNowhere);
    const double gb = static_cast<double>(size) / 1e9;
    if (!ours.ok || !theirs.ok || std::filesystem::file_size(launcherFolder + "/vk.zip") != size) {
        std::printf("%zu MiB: a download failed\n", mebibytes);
    } else {
        std::printf("%5zu MiB  launcher %.2f GB/s  curl -s -o %.2f GB/s  ratio %.2f  "
                    "peak RSS launcher %ld KiB, curl %ld KiB  (curl -s -o /dev/null: "
                    "%.2f GB/s; best of %d)\n",
                    mebibytes, gb / ours.seconds, gb / theirs.seconds, theirs.seconds / ours.seconds,
                    ours.peakKiB, theirs.peakKiB, gb / withoutDisk.seconds, kRounds);
    }
    std::filesystem::remove_all(launcherFolder);
    std::filesystem::remove(curlFile);
    std::filesystem::remove(source);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--download") {
        return DownloadAlone(argv[2], argv[3]);
    }
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::stoul(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {1024, 256};
    }
    const std::string scratch = ScratchFolder();
    if (scratch.empty()) {
        std::printf("no scratch folder\n");
        return 1;
    }
    std::printf("archive download over loopback into %s\n", scratch.c_str());
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    for (const std::size_t mebibytes : sizes) {
        MeasureSize(self, scratch, mebibytes);
    }
    std::filesystem::remove_all(scratch);
}

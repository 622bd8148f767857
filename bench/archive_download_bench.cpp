// Throughput and peak memory of the archive download over loopback. The launcher side is
// the download part of CGameRemoteConfig::OnDownLoad (archive file, transfer handle,
// ArchiveTransfer; the extraction is left out), run as a process of its own; beside it,
// in the same run, `curl -s -o` fetches the same archive into the same folder, and
// `curl -s -o /dev/null` receives it without writing it: the limit of this machine's
// loopback. Every contender runs as its own process, the contenders interleaved round by
// round; the figures are medians of wall time and of peak resident memory.
//
//   archive_download_bench [--rounds N] [--baseline PROGRAM] [MiB]
//       MiB: the archive's size, default 1024; PROGRAM: this benchmark built from an
//       earlier launcher, run as `PROGRAM --download DIR URL`
//   archive_download_bench --download DIR URL    the launcher side alone (used by the above)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TimedRun.h"
#include "support/LauncherAlone.h"
#include "support/SendfileServer.h"
#include "testkit/Median.h"
#include "testkit/RandomBytes.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

void WriteRandomFile(const std::string& path, std::size_t size) {
    RandomBytes random(42);
    std::vector<char> block(1024 * 1024);
    FILE* file = std::fopen(path.c_str(), "wbe");
    for (std::size_t written = 0; written < size; written += block.size()) {
        const std::size_t length = std::min(block.size(), size - written);
        random.Fill(block.data(), length);
        std::fwrite(block.data(), 1, length, file);
    }
    std::fclose(file);
}

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::string output;  // removed before each round; empty: none
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::vector<double> peaks;
    bool failed = false;
};

bool Compare(const std::string& scratch, std::size_t mebibytes, int rounds, const std::string& baseline) {
    const std::size_t size = mebibytes * 1024 * 1024;
    const std::string source = scratch + "/source.zip";
    const std::string launcherFolder = scratch + "/launcher";
    const std::string curlFile = scratch + "/curl.zip";
    WriteRandomFile(source, size);
    fs::create_directories(launcherFolder);
    // The archive sent by sendfile, so the server is not what limits the figures.
    SendfileServer server(source);
    const std::string url = server.Start("/vk.zip");
    if (url.empty()) {
        std::printf("cannot listen on 127.0.0.1\n");
        return false;
    }

    std::vector<Contender> contenders;
    contenders.push_back({"launcher", {fs::read_symlink("/proc/self/exe").string(), "--download", launcherFolder, url},
                          launcherFolder, {}, {}, {}, false});
    if (!baseline.empty()) {
        contenders.push_back({"launcher (baseline)", {baseline, "--download", launcherFolder, url},
                              launcherFolder, {}, {}, {}, false});
    }
    contenders.push_back({"curl -s -o FILE", {"curl", "-s", "-o", curlFile, url}, curlFile, {}, {}, {}, false});
    contenders.push_back({"curl -s -o /dev/null", {"curl", "-s", "-o", "/dev/null", url}, "", {}, {}, {}, false});

    std::printf("\narchive download over loopback: %zu MiB into %s, %d rounds\n", mebibytes, scratch.c_str(), rounds);
    std::fflush(stdout);
    for (int round = 0; round < rounds; ++round) {
        for (Contender& contender : contenders) {
            if (contender.output == launcherFolder) {
                fs::remove_all(launcherFolder);
                fs::create_directories(launcherFolder);
            } else if (!contender.output.empty()) {
                fs::remove(contender.output);
            }
            const TimedOutcome outcome = RunTimed(contender.command, scratch + "/peak");
            const std::string written = contender.output == launcherFolder ? launcherFolder + "/vk.zip" : contender.output;
            std::error_code error;
            if (outcome.seconds < 0 || (!written.empty() && fs::file_size(written, error) != size)) {
                contender.failed = true;
            }
            contender.seconds.push_back(outcome.seconds);
            contender.cpuSeconds.push_back(outcome.cpuSeconds);
            contender.peaks.push_back(outcome.peakMiB);
        }
    }
    fs::remove_all(launcherFolder);
    fs::remove(curlFile);
    fs::remove(source);

    const double gb = static_cast<double>(size) / 1e9;
    const double ours = contenders.front().failed ? -1 : Median(contenders.front().seconds);
    std::printf("%-22s %9s %9s %9s %10s %13s\n", "(medians)", "seconds", "MB/s", "CPU s", "peak MiB", "launcher is");
    for (const Contender& contender : contenders) {
        if (contender.failed) {
            std::printf("%-22s failed\n", contender.name.c_str());
            continue;
        }
        const double seconds = Median(contender.seconds);
        std::printf("%-22s %9.3f %9.0f %9.2f %10.1f %12.2fx\n", contender.name.c_str(), seconds, gb * 1e3 / seconds,
                    Median(contender.cpuSeconds), Median(contender.peaks), ours > 0 ? seconds / ours : 0.0);
    }
    if (ours > 0 && !baseline.empty() && !contenders[1].failed) {
        std::printf("launcher vs baseline: %.2fx as fast, peak memory %+.1f MiB\n",
                    Median(contenders[1].seconds) / ours, Median(contenders.front().peaks) - Median(contenders[1].peaks));
    }
    return ours > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--download") == 0) {
        return DownloadAlone(argv[2], argv[3]);
    }
    int rounds = 7;
    std::string baseline;
    std::size_t mebibytes = 1024;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--baseline") == 0 && i + 1 < argc) {
            baseline = argv[++i];
        } else {
            mebibytes = std::max(1ul, std::stoul(argv[i]));
        }
    }
    const TempDir folder("velkar-bench", true);
    const std::string& scratch = folder.Path();
    // The launcher's log of each run stays in the scratch folder.
    ::setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
    return Compare(scratch, mebibytes, rounds, baseline) ? 0 : 1;
}

// The whole first install as a player meets it: from the launcher's start to "更新已完成"
// in its window, for a 1 GiB game archive (2,000 files of mixed kinds, the signed game
// among them) sent over loopback, into tmpfs, the entry page loading meanwhile. Beside it
// its two parts alone, each the launcher's own code in a process of its own: the download
// of the same archive from the same server, and the extraction of it. The phases of the
// whole install come from the launcher's log lines, timed as they arrive. Contenders are
// interleaved round by round, in turns; the figures are medians.
// Goal: the whole install within 1.15 times (download alone + extraction alone).
// Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/startup/first_install_bench [--rounds N]
//       [--baseline PROGRAM] [cache folder]
//   (cache folder: where the archive is generated once, default $XDG_CACHE_HOME/velkar-bench;
//   PROGRAM: another build of the loopback launcher, an earlier one for instance, whose
//   whole installs join the rounds and are printed beside the launcher's)
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchArchive.h"
#include "BenchSandbox.h"
#include "BenchServer.h"
#include "LogWatch.h"
#include "TimedRun.h"
#include "support/LauncherAlone.h"
#include "support/SendfileServer.h"
#include "testkit/ChildRun.h"
#include "testkit/FileBytes.h"
#include "testkit/Median.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kContentBytes = 1ull << 30;
constexpr int kFiles = 2000;

// The marks of a first install in its log, in the order they come.
enum Mark {
    LauncherStarts,
    ConfigurationAsked,
    VersionKnown,
    DownloadBegins,
    DownloadEnds,
    ExtractionBegins,
    ExtractionEnds,
    InstallEnds,
    WindowReady,
    MarkCount
};

const std::vector<LogMark> kMarks = {
    // Written once the system information is gathered, before the window is made.
    {"CWebApp::InitInstance", "Laucher Start"},
    // The worker's first line: the configuration's address, as it asks for it.
    {"CGameRemoteConfig::InitRemoteConfig", "http"},
    // The path of the version file, once the configuration is read.
    {"CGameRemoteConfig::InitRemoteConfig", "/"},
    {"CGameRemoteConfig::OnDownLoad", "OnDownLoad begin"},
    {"CGameRemoteConfig::OnDownLoad", "download is finish"},
    {"CGameRemoteConfig::OnUnzipFile", "unzip file:"},
    {"CGameRemoteConfig::OnUnzipFile", "unzip is finish!"},
    {"CGameRemoteConfig::UnzipFile", "unzip is finish!"},
    // Performed on the window right after the completion text.
    {"CWebCDlg::SetReady", "is ready"},
};

// The phases, each from one mark (or the start) to the next.
struct Phase {
    const char* name;
    int from;  // -1: the launcher's start
    Mark to;
};
const Phase kPhases[] = {
    {"start-up: libraries, system information", -1, LauncherStarts},
    {"window made, until the worker starts", LauncherStarts, ConfigurationAsked},
    {"configuration", ConfigurationAsked, VersionKnown},
    {"version check", VersionKnown, DownloadBegins},
    {"download", DownloadBegins, DownloadEnds},
    {"hand-over to the extraction", DownloadEnds, ExtractionBegins},
    {"extraction", ExtractionBegins, ExtractionEnds},
    {"install steps", ExtractionEnds, InstallEnds},
    {"\"更新已完成\" in the window", InstallEnds, WindowReady},
};

// One whole first install into a fresh sandbox: the seconds from the start to each mark,
// or nullopt when it did not reach the window's ready mark.
std::optional<std::vector<double>> WholeInstall(const fs::path& root, const std::string& launcherProgram) {
    BenchSandbox sandbox(root, launcherProgram);
    LogWatch watch(sandbox.LogFile(), kMarks);
    const auto start = Clock::now();
    ChildRun run({sandbox.Launcher()});
    if (run.Pid() < 0) {
        return std::nullopt;
    }
    const bool ready = watch.WaitFor(WindowReady, std::chrono::seconds(300));
    run.Kill(SIGKILL);
    run.Wait(std::chrono::seconds(60));
    if (!ready) {
        return std::nullopt;
    }
    std::vector<double> seconds;
    for (int mark = 0; mark < MarkCount; ++mark) {
        const auto arrival = watch.Arrival(static_cast<std::size_t>(mark));
        seconds.push_back(arrival ? std::chrono::duration<double>(*arrival - start).count() : -1);
    }
    return seconds;
}

// One launcher build's whole installs: per round, the seconds from its start to each mark,
// and the round's whole / (download alone + extraction alone).
struct Installs {
    std::string name;
    std::string program;
    std::vector<std::vector<double>> marks;
    std::vector<double> ratios;
};

struct Figures {
    std::vector<double> download;
    std::vector<double> extraction;
    std::vector<Installs> launchers;  // the launcher, then the baseline when there is one
};

bool Measure(const std::string& archive, const fs::path& scratch, int rounds, BenchServer& server, Figures& figures) {
    // Served by sendfile from tmpfs, so the sender limits neither contender.
    const std::string served = (scratch / "served.zip").string();
    fs::copy_file(archive, served);
    SendfileServer sendfile(served);
    const std::string url = sendfile.Start("/vk.zip");
    if (url.empty()) {
        std::printf("cannot listen on 127.0.0.1\n");
        return false;
    }
    server.SetArchiveAddress(url);
    server.SetLogin(false);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string downloadFolder = (scratch / "download").string();
    const std::string extractFolder = (scratch / "extract").string();
    const std::string peakFile = (scratch / "peak").string();
    const int contenders = 2 + static_cast<int>(figures.launchers.size());
    for (int round = 0; round < rounds; ++round) {
        double download = -1;
        double extraction = -1;
        std::vector<std::optional<std::vector<double>>> wholes(figures.launchers.size());
        // Each contender takes each place in turn, so none always runs after the same one.
        for (int turn = 0; turn < contenders; ++turn) {
            const int contender = (round + turn) % contenders;
            if (contender == 0) {
                fs::remove_all(downloadFolder);
                fs::create_directories(downloadFolder);
                download = RunTimed({self, "--download", downloadFolder, url}, peakFile).seconds;
                fs::remove_all(downloadFolder);
            } else if (contender == 1) {
                fs::remove_all(extractFolder);
                extraction = RunTimed({self, "--extract", served, extractFolder}, peakFile).seconds;
                fs::remove_all(extractFolder);
            } else {
                wholes[contender - 2] = WholeInstall(scratch / "install", figures.launchers[contender - 2].program);
            }
        }
        const bool whole = std::all_of(wholes.begin(), wholes.end(), [](const auto& w) { return w.has_value(); });
        if (download < 0 || extraction < 0 || !whole) {
            std::printf("round %d failed (download %s, extraction %s, whole installs %s)\n", round + 1,
                        download < 0 ? "failed" : "ok", extraction < 0 ? "failed" : "ok", whole ? "ok" : "failed");
            return false;
        }
        figures.download.push_back(download);
        figures.extraction.push_back(extraction);
        for (std::size_t i = 0; i < wholes.size(); ++i) {
            figures.launchers[i].ratios.push_back(wholes[i]->back() / (download + extraction));
            figures.launchers[i].marks.push_back(std::move(*wholes[i]));
        }
    }
    return true;
}

double MedianOfPhase(const Installs& installs, int from, int to) {
    std::vector<double> values;
    for (const std::vector<double>& round : installs.marks) {
        values.push_back(round[static_cast<std::size_t>(to)] - (from < 0 ? 0 : round[static_cast<std::size_t>(from)]));
    }
    return Median(values);
}

void Print(const Figures& figures, const std::string& archive, int rounds) {
    std::vector<double> sums;
    for (std::size_t i = 0; i < figures.download.size(); ++i) {
        sums.push_back(figures.download[i] + figures.extraction[i]);
    }
    std::printf("first install of a 1 GiB game: %d files, %.0f MB compressed, over loopback into tmpfs;\n"
                "medians of %d rounds (s)\n",
                kFiles, static_cast<double>(fs::file_size(archive)) / 1e6, rounds);
    std::printf("  %-44s", "");
    for (const Installs& installs : figures.launchers) {
        std::printf("%9s", installs.name.c_str());
    }
    std::printf("\n");
    std::printf("  %-44s %9.3f\n", "download alone", Median(figures.download));
    std::printf("  %-44s %9.3f\n", "extraction alone", Median(figures.extraction));
    std::printf("  %-44s %9.3f\n", "download + extraction", Median(sums));
    const auto row = [&](const std::string& name, const std::function<double(const Installs&)>& figure,
                         const char* format) {
        std::printf("  %-44s", name.c_str());
        for (const Installs& installs : figures.launchers) {
            std::printf(format, figure(installs));
        }
        std::printf("\n");
    };
    row("whole install, start to \"更新已完成\"", [](const Installs& i) { return MedianOfPhase(i, -1, WindowReady); },
        "%9.3f");
    for (const Phase& phase : kPhases) {
        row(std::string("  ") + phase.name, [&](const Installs& i) { return MedianOfPhase(i, phase.from, phase.to); },
            "%9.3f");
    }
    row("whole / (download + extraction), goal <= 1.15",
        [&](const Installs& i) { return MedianOfPhase(i, -1, WindowReady) / Median(sums); }, "%9.2f");
    row("median of the rounds' own ratios", [](const Installs& i) { return Median(i.ratios); }, "%9.2f");
}

std::string CacheFolder(const char* given) {
    if (given) {
        return given;
    }
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    return cacheHome && *cacheHome == '/' ? std::string(cacheHome) + "/velkar-bench"
                                          : std::string(home ? home : "/tmp") + "/.cache/velkar-bench";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--download") == 0) {
        return DownloadAlone(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "--extract") == 0) {
        return ExtractAlone(argv[2], argv[3]);
    }
    int rounds = 5;
    Figures figures;
    figures.launchers.push_back({"launcher", VELKAR_BENCH_LAUNCHER, {}, {}});
    const char* cacheArgument = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--baseline") == 0 && i + 1 < argc) {
            figures.launchers.push_back({"baseline", argv[++i], {}, {}});
        } else {
            cacheArgument = argv[i];
        }
    }
    const std::string cache = CacheFolder(cacheArgument);
    fs::create_directories(cache);
    const std::string archive = cache + "/first-install-1GiB-2000.zip";
    if (!fs::exists(archive)) {
        std::printf("generating %s (once) ...\n", archive.c_str());
        std::fflush(stdout);
        const std::string partial = archive + ".partial";
        if (!WriteGameLikeBenchArchive(partial, VELKAR_BENCH_GAME, VELKAR_BENCH_SIGNING_KEY, kContentBytes, kFiles)) {
            std::printf("cannot write the archive\n");
            return 1;
        }
        fs::rename(partial, archive);
    }
    // First: it throws when its port is taken, and leaves nothing behind then.
    BenchServer server(VELKAR_BENCH_PORT, ReadFileBytes(VELKAR_BENCH_SITE_PAGE));
    const TempDir scratch("velkar-install-bench", true);
    const bool measured = Measure(archive, scratch.Path(), rounds, server, figures);
    if (measured) {
        Print(figures, archive, rounds);
    }
    return measured ? 0 : 1;
}

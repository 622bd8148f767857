// Start-up and install figures of the launcher beside their floors:
// - from process start to the first window mapped and to the entry page loaded, for the
//   launcher and for a bare GTK + WebKit window loading the same page (goal: launcher
//   within 1.10 times the floor);
// - the launcher process's own peak resident memory (the browser's processes apart)
//   during a first install of a 256 MiB and of a 1 GiB archive (goal: within 10 %).
// The window is timed from the display's map notices, the page by a call the page makes
// once loaded; the launcher is not asked for anything.
// Run under a display: xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/startup/startup_bench [rounds, default 20]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchArchive.h"
#include "BenchServer.h"
#include "WindowWatch.h"
#include "testkit/AccountFolders.h"
#include "testkit/ArgumentVector.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// A fresh account and launcher folder: HOME and the XDG folders point into it.
class Sandbox {
public:
    explicit Sandbox(const fs::path& root) : m_root(root) {
        fs::remove_all(m_root);
        fs::create_directories(m_root / "games");
        fs::copy_file(VELKAR_BENCH_LAUNCHER, Launcher());
        for (const auto& [name, folder] : MakeAccountFolders((m_root / "home").string())) {
            ::setenv(name.c_str(), folder.c_str(), 1);
        }
    }
    ~Sandbox() { fs::remove_all(m_root); }
    std::string Launcher() const { return (m_root / "games/Velkar").string(); }

private:
    fs::path m_root;
};

pid_t Spawn(const std::vector<std::string>& argv) {
    const std::vector<char*> args = ArgumentVector(argv);
    pid_t pid = -1;
    return ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

void Stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The peak resident set of the process itself so far, in KiB; 0 once it is gone.
long PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

struct StartTimes {
    double mappedMs = 0;
    double loadedMs = 0;
};

std::optional<StartTimes> TimeStart(const std::vector<std::string>& argv, BenchServer& server) {
    WindowWatch watch;
    const auto start = Clock::now();
    const pid_t pid = Spawn(argv);
    if (pid < 0 || !watch.Ok()) {
        return std::nullopt;
    }
    const auto mapped = watch.WaitForMap(pid, std::chrono::seconds(60));
    const auto loaded = server.WaitForPageLoad(start, std::chrono::seconds(60));
    Stop(pid);
    if (!mapped || !loaded) {
        return std::nullopt;
    }
    const auto ms = [&](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - start).count();
    };
    return StartTimes{ms(*mapped), ms(*loaded)};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A first install that ends with the game's start; prints the launcher's peak and the time
// it took, and answers the peak in KiB (0 when the install did not reach the game).
long MeasureInstall(const fs::path& root, std::uint64_t padding, BenchServer& server) {
    const std::string archive = (root / "install.zip").string();
    if (!WriteBenchArchive(archive, VELKAR_BENCH_GAME, VELKAR_BENCH_SIGNING_KEY, padding)) {
        std::printf("cannot write the %llu MiB archive\n", static_cast<unsigned long long>(padding / kMiB));
        return 0;
    }
    server.SetArchive(archive);
    server.SetLogin(true);
    Sandbox sandbox(root / "install");
    const auto start = Clock::now();
    const pid_t pid = Spawn({sandbox.Launcher()});
    long peak = 0;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        peak = std::max(peak, PeakResidentKiB(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove(archive);
    std::printf("  %5llu MiB archive: peak %7.1f MiB, install to game start %6.1f s, exit %d\n",
                static_cast<unsigned long long>(padding / kMiB), peak / 1024.0, seconds,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peak : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    char pattern[] = "/tmp/velkar-startup-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        return 1;
    }
    const fs::path root = pattern;
    ::setenv("VELKAR_DEMO_NO_WINDOW", "1", 1);
    BenchServer server(VELKAR_BENCH_PORT);

    const std::string smallArchive = (root / "small.zip").string();
    WriteBenchArchive(smallArchive, VELKAR_BENCH_GAME, VELKAR_BENCH_SIGNING_KEY, 0);
    server.SetArchive(smallArchive);
    std::vector<double> floorMapped, floorLoaded, launcherMapped, launcherLoaded;
    // Each round's own ratios: a load that comes and goes on the machine touches both
    // contenders of a round alike.
    std::vector<double> mappedRatios, loadedRatios;
    {
        // The first run installs; the timed ones take the road without an update.
        Sandbox sandbox(root / "start");
        server.SetLogin(true);
        const pid_t install = Spawn({sandbox.Launcher()});
        ::waitpid(install, nullptr, 0);
        server.SetLogin(false);
        for (int round = 0; round < rounds; ++round) {
            std::optional<StartTimes> floor, launcher;
            // Turn about who goes first, so neither always finds the caches the other warmed.
            if (round % 2 == 0) {
                floor = TimeStart({VELKAR_BENCH_FLOOR, server.EntryUrl()}, server);
                launcher = TimeStart({sandbox.Launcher()}, server);
            } else {
                launcher = TimeStart({sandbox.Launcher()}, server);
                floor = TimeStart({VELKAR_BENCH_FLOOR, server.EntryUrl()}, server);
            }
            if (floor) {
                floorMapped.push_back(floor->mappedMs);
                floorLoaded.push_back(floor->loadedMs);
            }
            if (launcher) {
                launcherMapped.push_back(launcher->mappedMs);
                launcherLoaded.push_back(launcher->loadedMs);
            }
            if (floor && launcher) {
                mappedRatios.push_back(launcher->mappedMs / floor->mappedMs);
                loadedRatios.push_back(launcher->loadedMs / floor->loadedMs);
            }
        }
    }
    std::printf("start-up, median of %zu/%zu rounds (ms)   window mapped   page loaded\n",
                launcherMapped.size(), floorMapped.size());
    std::printf("  GTK + WebKit floor                     %10.0f   %11.0f\n", Median(floorMapped),
                Median(floorLoaded));
    std::printf("  launcher                               %10.0f   %11.0f\n", Median(launcherMapped),
                Median(launcherLoaded));
    std::printf("  launcher / floor (goal <= 1.10)        %10.2f   %11.2f\n",
                Median(launcherMapped) / Median(floorMapped), Median(launcherLoaded) / Median(floorLoaded));
    std::printf("  median of the rounds' own ratios       %10.2f   %11.2f\n", Median(mappedRatios),
                Median(loadedRatios));

    std::printf("peak resident memory of the launcher process during a first install\n");
    const long small = MeasureInstall(root, 256 * kMiB, server);
    const long large = MeasureInstall(root, 1024 * kMiB, server);
    if (small > 0 && large > 0) {
        std::printf("  1 GiB / 256 MiB (goal <= 1.10)     %.2f\n", static_cast<double>(large) / small);
    }
    fs::remove_all(root);
    return 0;
}

// Start-up and install figures of the launcher beside their floors:
// - from process start to three marks a player meets: the first window mapped, the same
//   window shown (its first frame drawn: until then the display shows at most its fill
//   colour), and the site's entry page loaded; for the launcher and for a bare GTK +
//   WebKit window loading the same page, in the two orders a bare program can take
//   (window first, page first). Goal: window shown and page loaded within 1.10 times
//   the better floor of each mark;
// - the launcher process's own peak resident memory (the browser's processes apart)
//   during a first install of a 256 MiB and of a 1 GiB archive (goal: within 10 %).
// The window is timed from the display's notices, the page by a call a script added to
// it makes once it has loaded; the launcher is not asked for anything.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/startup/startup_bench [rounds, default 20]
//       [--start-only] [--launcher PROGRAM]
//   (--start-only: the start-up figures alone, without the installs; PROGRAM: another
//   build of the loopback launcher, an earlier one for instance)
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "BenchArchive.h"
#include "BenchSandbox.h"
#include "BenchServer.h"
#include "WindowWatch.h"
#include "testkit/ChildRun.h"
#include "testkit/FileBytes.h"
#include "testkit/Median.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Far beyond a first install of the largest archive.
constexpr std::chrono::minutes kInstallLimit(30);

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

// The marks of one start, in milliseconds from the process's start.
enum Mark { Mapped, Shown, Loaded, MarkCount };
using StartTimes = std::array<double, MarkCount>;

std::optional<StartTimes> TimeStart(const std::vector<std::string>& argv, BenchServer& server) {
    WindowWatch watch;
    const auto start = Clock::now();
    ChildRun run(argv);
    if (run.Pid() < 0 || !watch.Ok()) {
        return std::nullopt;
    }
    const auto window = watch.WaitForWindow(run.Pid(), std::chrono::seconds(60));
    const auto loaded = server.WaitForPageLoad(start, std::chrono::seconds(60));
    run.Kill(SIGKILL);
    run.Wait(std::chrono::seconds(60));
    if (!window || !loaded) {
        return std::nullopt;
    }
    const auto ms = [&](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - start).count();
    };
    return StartTimes{ms(window->mapped), ms(window->shown), ms(*loaded)};
}

// A first install that ends with the game's start; prints the launcher's peak and the time
// it took, and answers the peak in KiB (0 when the install did not reach the game).
long MeasureInstall(const fs::path& root, const std::string& launcher, std::uint64_t padding, BenchServer& server) {
    const std::string archive = (root / "install.zip").string();
    if (!WriteBenchArchive(archive, VELKAR_BENCH_GAME, VELKAR_BENCH_SIGNING_KEY, padding)) {
        std::printf("cannot write the %llu MiB archive\n", static_cast<unsigned long long>(padding / kMiB));
        return 0;
    }
    server.SetArchive(archive);
    server.SetLogin(true);
    BenchSandbox sandbox(root / "install", launcher);
    const auto start = Clock::now();
    ChildRun run({sandbox.Launcher()});
    long peak = 0;
    std::optional<int> ended;
    while (!(ended = run.Wait(std::chrono::milliseconds(10)))) {
        peak = std::max(peak, PeakResidentKiB(run.Pid()));
    }
    const int exit = run.Signal() == 0 ? *ended : -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove(archive);
    std::printf("  %5llu MiB archive: peak %7.1f MiB, install to game start %6.1f s, exit %d\n",
                static_cast<unsigned long long>(padding / kMiB), peak / 1024.0, seconds,
                exit);
    return exit == 0 ? peak : 0;
}

// Times the launcher's start beside both floors and prints the medians and ratios.
void CompareStartUp(const fs::path& root, const std::string& launcherProgram, int rounds, BenchServer& server) {
    // Both floors and the launcher, each run in every place of the round in turn, so none
    // always finds the caches another warmed.
    struct Contender {
        const char* name;
        std::vector<std::string> command;
        std::array<std::vector<double>, MarkCount> times;
        std::optional<StartTimes> round;
        // A floor's: the launcher's time over the floor's, round by round.
        std::array<std::vector<double>, MarkCount> ratios;
    };
    std::vector<Contender> contenders;
    contenders.push_back({"floor, window first", {VELKAR_BENCH_FLOOR, server.EntryUrl(), "window-first"}, {}, {}, {}});
    contenders.push_back({"floor, page first", {VELKAR_BENCH_FLOOR, server.EntryUrl(), "page-first"}, {}, {}, {}});
    {
        // The first run installs; the timed ones take the road without an update.
        BenchSandbox sandbox(root / "start", launcherProgram);
        server.SetLogin(true);
        ChildRun({sandbox.Launcher()}).Wait(kInstallLimit);
        server.SetLogin(false);
        contenders.push_back({"launcher", {sandbox.Launcher()}, {}, {}, {}});
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
                Contender& contender = contenders[(round + turn) % contenders.size()];
                contender.round = TimeStart(contender.command, server);
                for (int mark = 0; contender.round && mark < MarkCount; ++mark) {
                    contender.times[mark].push_back((*contender.round)[mark]);
                }
            }
            // Each round's own ratio, against each floor: a load that comes and goes on the
            // machine touches the contenders of a round alike.
            for (std::size_t floor = 0; floor < 2; ++floor) {
                for (int mark = 0; contenders[floor].round && contenders[2].round && mark < MarkCount; ++mark) {
                    contenders[floor].ratios[mark].push_back((*contenders[2].round)[mark] /
                                                             (*contenders[floor].round)[mark]);
                }
            }
        }
    }
    const auto row = [](const std::string& name, const std::array<double, MarkCount>& values, const char* format) {
        std::printf("  %-52s", name.c_str());
        for (const double value : values) {
            std::printf(format, value);
        }
        std::printf("\n");
    };
    const auto medians = [](const Contender& contender) {
        std::array<double, MarkCount> values{};
        for (int mark = 0; mark < MarkCount; ++mark) {
            values[mark] = Median(contender.times[mark]);
        }
        return values;
    };
    std::printf("start-up, medians of %d rounds (ms)%24s window mapped  window shown   page loaded\n", rounds, "");
    for (const Contender& contender : contenders) {
        row(contender.name, medians(contender), "%14.0f");
    }
    // Each mark against the floor that is better at it.
    const std::array<double, MarkCount> launcher = medians(contenders[2]);
    std::array<double, MarkCount> ratio{}, roundRatio{};
    for (int mark = 0; mark < MarkCount; ++mark) {
        const std::size_t better = medians(contenders[0])[mark] <= medians(contenders[1])[mark] ? 0 : 1;
        ratio[mark] = launcher[mark] / medians(contenders[better])[mark];
        roundRatio[mark] = Median(contenders[better].ratios[mark]);
    }
    row("launcher / better floor (goal: shown, loaded <= 1.10)", ratio, "%14.2f");
    row("median of the rounds' own ratios to it", roundRatio, "%14.2f");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 20;
    bool startOnly = false;
    std::string launcher = VELKAR_BENCH_LAUNCHER;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--start-only") {
            startOnly = true;
        } else if (std::string(argv[i]) == "--launcher" && i + 1 < argc) {
            launcher = argv[++i];
        } else {
            rounds = std::max(1, std::atoi(argv[i]));
        }
    }
    // First: it throws when its port is taken, and leaves nothing behind then.
    BenchServer server(VELKAR_BENCH_PORT, ReadFileBytes(VELKAR_BENCH_SITE_PAGE));
    const TempDir folder("velkar-startup-bench");
    const fs::path root = folder.Path();
    ::setenv("VELKAR_DEMO_NO_WINDOW", "1", 1);

    const std::string smallArchive = (root / "small.zip").string();
    WriteBenchArchive(smallArchive, VELKAR_BENCH_GAME, VELKAR_BENCH_SIGNING_KEY, 0);
    server.SetArchive(smallArchive);
    CompareStartUp(root, launcher, rounds, server);
    if (startOnly) {
        return 0;
    }
    std::printf("peak resident memory of the launcher process during a first install\n");
    const long small = MeasureInstall(root, launcher, 256 * kMiB, server);
    const long large = MeasureInstall(root, launcher, 1024 * kMiB, server);
    if (small > 0 && large > 0) {
        std::printf("  1 GiB / 256 MiB (goal <= 1.10)     %.2f\n", static_cast<double>(large) / small);
    }
    return 0;
}

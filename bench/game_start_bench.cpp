// Figures of the game start with ordinary and hostile game files, each case in a fresh
// process of its own:
// - the longest the start holds the UI thread in one go (the window serves its events
//   only between the start's steps; goal: at most 50 ms, a moment);
// - the process's peak resident memory, and how far it lies above a normal start's
//   (goal: within 64 MiB);
// - the whole start's time, its steps, and how it ended (the ERROR line's reason).
// The game is a copy of /bin/true, signed with a throwaway key by the openssl tool.
// Run: build/bench/game_start_bench
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Stopwatch.h"
#include "app/CWebApp.h"
#include "app/GameStart.h"
#include "foundation/Logger.h"
#include "platform/SignatureCheck.h"
#include "settings/ServerHostForTests.h"
#include "testkit/AccountFolders.h"
#include "testkit/ChildRun.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMiB = 1024 * 1024;
constexpr int kCaseTimeLimitSeconds = 300;

struct Case {
    const char* name;
    void (*make)(const std::string& exe, const std::string& signature, const std::string& key);
};

bool Run(const std::vector<std::string>& command) {
    ChildOptions options;
    options.searchPath = true;
    ChildRun run(command, options);
    return run.Wait(std::chrono::minutes(5)) == 0;
}

void Sign(const std::string& exe, const std::string& signature, const std::string& key) {
    if (!Run({"openssl", "dgst", "-sha256", "-sign", key, "-out", signature, exe})) {
        std::fprintf(stderr, "openssl could not sign %s\n", exe.c_str());
        std::exit(1);
    }
}

// A signed game of `size` bytes: bytes after an ELF program's end leave it runnable.
void MakeSignedGame(const std::string& exe, const std::string& signature, const std::string& key,
                    std::uintmax_t size) {
    fs::copy_file("/bin/true", exe, fs::copy_options::overwrite_existing);
    fs::resize_file(exe, std::max(size, fs::file_size(exe)));
    fs::permissions(exe, fs::perms::owner_all);
    Sign(exe, signature, key);
}

const Case kCases[] = {
    {"normal start, 64 MiB game",
     [](const std::string& exe, const std::string& signature, const std::string& key) {
         MakeSignedGame(exe, signature, key, 64 * kMiB);
     }},
    {"2 GiB game",
     [](const std::string& exe, const std::string& signature, const std::string& key) {
         MakeSignedGame(exe, signature, key, 2048 * kMiB);
     }},
    {"2 GiB signature",
     [](const std::string& exe, const std::string& signature, const std::string& key) {
         MakeSignedGame(exe, signature, key, 64 * kMiB);
         fs::resize_file(signature, 2048 * kMiB);
     }},
    {"game a pipe",
     [](const std::string& exe, const std::string& signature, const std::string& key) {
         MakeSignedGame(exe, signature, key, 0);
         fs::remove(exe);
         ::mkfifo(exe.c_str(), 0600);
     }},
    {"signature a pipe",
     [](const std::string& exe, const std::string& signature, const std::string& key) {
         MakeSignedGame(exe, signature, key, 0);
         fs::remove(signature);
         ::mkfifo(signature.c_str(), 0600);
     }},
    {"game a link to /dev/zero",
     [](const std::string& exe, const std::string& signature, const std::string& key) {
         MakeSignedGame(exe, signature, key, 0);
         fs::remove(exe);
         fs::create_symlink("/dev/zero", exe);
     }},
    {"signature a link to /dev/zero",
     [](const std::string& exe, const std::string& signature, const std::string& key) {
         MakeSignedGame(exe, signature, key, 0);
         fs::remove(signature);
         fs::create_symlink("/dev/zero", signature);
     }},
};

// The peak resident set of this process so far, in MiB.
double PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

// The message of the log's first ERROR line, "started" when there is none.
std::string Outcome(int pid) {
    if (pid > 0) {
        return "started";
    }
    const std::string log = ReadFileBytes(Logger::LogFolder() + "/" + theApp.GetAppName() + ".log");
    const std::size_t error = log.find("[ERROR]");
    const std::size_t start = error == std::string::npos ? error : log.find("][", error + 8);
    if (start == std::string::npos) {
        return "refused, no reason logged";
    }
    std::string reason = log.substr(start + 2, log.find('\n', start) - start - 3);
    const std::size_t client = reason.find(theApp.GetClientPath());
    if (client != std::string::npos) {
        reason.replace(client, theApp.GetClientPath().size(), "<client>");
    }
    return reason;
}

// One case in this process: prints its row. The normal start's peak is kept in
// `normalPeakFile` for the later cases to be compared with.
void RunCase(const Case& c, const fs::path& root, const std::string& publicKeyPem,
             const fs::path& normalPeakFile) {
    ::alarm(kCaseTimeLimitSeconds);
    for (const auto& [name, folder] : MakeAccountFolders((root / "home").string())) {
        ::setenv(name.c_str(), folder.c_str(), 1);
    }
    // Reports go to a closed loopback port: refused at once, nothing waited for.
    SetServerHostForTests("http://127.0.0.1:9");
    theApp.SettleFolders((root / "install").string());
    const std::string exe = theApp.GetClientPath() + "/vk/vk.exe";
    fs::create_directories(fs::path(exe).parent_path());
    c.make(exe, platform::SignaturePathFor(exe), (root.parent_path() / "key.pem").string());

    const Stopwatch whole;
    Stopwatch piece;
    GameStart start(theApp.GetClientPath(), {"/opt/Velkar"}, "token", publicKeyPem);
    double longest = piece.Microseconds();
    int steps = 0;
    for (bool finished = false; !finished; ++steps) {
        piece.Restart();
        finished = start.Step();
        longest = std::max(longest, piece.Microseconds());
    }
    const double milliseconds = whole.Microseconds() / 1000.0;
    const double peak = PeakResidentMiB();
    Logger::GetInstance()->Close();

    std::string aboveNormal = "-";
    if (fs::exists(normalPeakFile)) {
        const double normalPeak = std::atof(ReadFileBytes(normalPeakFile.string()).c_str());
        char figure[32];
        std::snprintf(figure, sizeof figure, "%+.1f", peak - normalPeak);
        aboveNormal = figure;
    } else {
        std::ofstream(normalPeakFile) << peak;
    }
    std::printf("%-30s %11.2f %7d %10.1f %9.1f %12s  %s\n", c.name, longest / 1000.0, steps, milliseconds,
                peak, aboveNormal.c_str(), Outcome(start.ProcessId()).c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--case") {
        const fs::path root = argv[3];
        RunCase(kCases[std::atoi(argv[2])], root, ReadFileBytes((root.parent_path() / "public.pem").string()),
                root.parent_path() / "normal-peak");
        return 0;
    }
    const TempDir folder("velkar-game-start-bench");
    const fs::path root = folder.Path();
    const std::string key = (root / "key.pem").string();
    if (!Run({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key}) ||
        !Run({"openssl", "pkey", "-in", key, "-pubout", "-out", (root / "public.pem").string()})) {
        std::fprintf(stderr, "openssl could not make a key\n");
        return 1;
    }
    std::printf("goals: the longest hold at most 50 ms; the peak within 64 MiB of the normal start's\n");
    std::printf("%-30s %11s %7s %10s %9s %12s  %s\n", "case", "longest ms", "steps", "whole ms", "peak MiB",
                "above normal", "outcome");
    std::fflush(stdout);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const fs::path caseRoot = root / ("case-" + std::to_string(i));
        fs::create_directories(caseRoot);
        const std::vector<std::string> command = {self, "--case", std::to_string(i), caseRoot.string()};
        // The case ends itself by an alarm at its limit; this wait only bounds a case the
        // alarm could not end.
        ChildRun run(command);
        if (run.Wait(std::chrono::seconds(2 * kCaseTimeLimitSeconds)) != 0) {
            std::printf("%-30s did not end within %d s, or failed\n", kCases[i].name, kCaseTimeLimitSeconds);
        }
        fs::remove_all(caseRoot);
    }
    return 0;
}

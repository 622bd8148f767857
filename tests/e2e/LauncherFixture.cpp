/*
 * Prepares each end-to-end test inside a root folder. It copies the launcher there, points the
 * account folders and registry hive files at a per-test account, and writes a site entry page.
 * Servers and launchers run as child processes, and Diagnostics collects their output files
 * together with the log. Every environment change goes through SetEnvironment, which records the
 * earlier value so TearDown can put it back.
 */
#include "e2e/LauncherFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ProcessList.h"
#include "platform/Registry.h"
#include "testkit/AccountFolders.h"
#include "testkit/FileBytes.h"

void LauncherFixture::SetUp() {
    // Left over from an earlier test, another server would take this test's launcher.
    ASSERT_FALSE(LauncherPortAnswers()) << "port " << VELKAR_E2E_PORT << " is taken";
    std::filesystem::create_directories(LauncherFolder());
    std::filesystem::create_directories(m_root.Path() + "/site");
    std::filesystem::copy_file(VELKAR_E2E_LAUNCHER, LauncherPath());
    const std::string account = AccountFolder();
    // Each account folder is exported under its variable name.
    for (const auto& [name, folder] : MakeAccountFolders(account)) {
        SetEnvironment(name, folder);
    }
    platform::SetRegistryHivePaths(account + "/.local/share/velkar/registry/HKCU.sqlite",
                                   account + "/machine/HKLM.sqlite");
    // The demo game, started by the launcher, reports its arguments here and opens no window.
    SetEnvironment("VELKAR_DEMO_ARGS_FILE", m_root.Path() + "/game-arguments.txt");
    SetEnvironment("VELKAR_DEMO_NO_WINDOW", "1");
    // An entry page with no login report by default.
    WriteEntryPage("");
}

void LauncherFixture::TearDown() {
    // Restored in reverse order, so a name set twice ends with the value it had before the first
    // set.
    for (auto it = m_savedEnvironment.rbegin(); it != m_savedEnvironment.rend(); ++it) {
        if (it->second) {
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        } else {
            ::unsetenv(it->first.c_str());
        }
    }
}

void LauncherFixture::SetEnvironment(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    m_savedEnvironment.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
}

// The page reports `loginResult` on load, after any `script`. When both are empty, the page has no
// script at all.
void LauncherFixture::WriteEntryPage(const std::string& loginResult, const std::string& script) {
    std::ofstream page(m_root.Path() + "/site/entry.html");
    page << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>e2e</title></head>"
            "<body><p>Velkar</p>";
    if (!loginResult.empty() || !script.empty()) {
        page << "<script>window.addEventListener('load', function () { " << script;
        if (!loginResult.empty()) {
            page << " window.external.JavascriptToCsharp('LoginResult', '" << loginResult << "');";
        }
        page << " });</script>";
    }
    page << "</body></html>\n";
}

void LauncherFixture::StartServer(const std::string& archive, long long rate) {
    // The old server is ended before the new one starts. Otherwise the new constructor's port
    // check would be answered by the old server.
    m_server.reset();
    m_server = std::make_unique<DemoServerRun>(archive, m_root.Path() + "/site",
                                               m_root.Path() + "/server.txt", rate);
}

void LauncherFixture::StopServer() { m_server.reset(); }

std::unique_ptr<ChildRun> LauncherFixture::StartLauncher(const std::vector<std::string>& arguments,
                                                         const std::string& program,
                                                         const std::function<void()>& beforeExec) {
    // An empty `program` means the launcher copied in SetUp.
    std::vector<std::string> argv{program.empty() ? LauncherPath() : program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildOptions options;
    options.outputFile = m_root.Path() + "/launcher.txt";
    options.errorsToo = true;
    options.beforeExec = beforeExec;
    return std::make_unique<ChildRun>(argv, options);
}

// Returns nullopt until the last line starts with "--plat_extra=".
std::optional<std::vector<std::string>> LauncherFixture::GameArguments() const {
    std::istringstream text(ReadFileBytes(m_root.Path() + "/game-arguments.txt"));
    std::vector<std::string> arguments;
    for (std::string line; std::getline(text, line);) {
        arguments.push_back(line);
    }
    // The last argument the launcher passes; before it the file may be half written.
    if (arguments.empty() || !arguments.back().starts_with("--plat_extra=")) {
        return std::nullopt;
    }
    return arguments;
}

void LauncherFixture::ForgetGameArguments() const {
    std::filesystem::remove(m_root.Path() + "/game-arguments.txt");
}

// The log path comes from XDG_STATE_HOME, which SetUp points at the account folders.
std::string LauncherFixture::Log(const std::string& appName) const {
    return ReadFileBytes(std::string(std::getenv("XDG_STATE_HOME")) + "/" + appName + ".log");
}

std::string LauncherFixture::Diagnostics() const {
    return "--- launcher output\n" + ReadFileBytes(m_root.Path() + "/launcher.txt") +
           "--- server output\n" + ReadFileBytes(m_root.Path() + "/server.txt") + "--- log\n" + Log();
}

// A failed snapshot counts as a game still running, so a WaitUntil on this keeps polling.
bool LauncherFixture::NoGameRuns() {
    std::vector<platform::ProcessEntry> processes;
    if (!platform::ProcessList().Snapshot(&processes)) {
        return false;
    }
    return std::none_of(processes.begin(), processes.end(),
                        [](const platform::ProcessEntry& process) { return process.exeFile == "vk.exe"; });
}

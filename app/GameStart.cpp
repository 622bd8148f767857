/*
 * Builds the game's argument list and drives one start of the game. The constructor reports the
 * start and prepares the paths and arguments. Step advances the signature check until it has a
 * result, and Finish then makes the verified file executable and runs it. The outcome goes to the
 * local log and the web logger, and -1 stays as the process id when anything failed.
 */
#include "app/GameStart.h"

#include <fmt/format.h>

#include <cstring>

#include "foundation/Logger.h"
#include "foundation/WebLogger.h"
#include "install/CGameRemoteConfig.h"
#include "platform/ProcessStart.h"
#include "platform/ProgramPath.h"

namespace {
constexpr const char* kFunction = "CWebCDlg::LaunchGame";
}  // namespace

std::vector<std::string> BuildGameArguments(const std::vector<std::string>& launcherWords,
                                            const std::string& payload,
                                            const std::string& customParameters) {
    // Example: words {"/opt/l/run", "-x"}, payload "abc", custom "q" give {"/opt/l/run", "-x",
    // "--parameters=abc", "--plat_extra=q"}; with no words the program path takes the first place.
    std::vector<std::string> arguments = launcherWords;
    if (arguments.empty()) {
        arguments.push_back(platform::GetProgramPath());
    }
    arguments.push_back("--parameters=" + payload);
    arguments.push_back("--plat_extra=" + customParameters);
    return arguments;
}

GameStart::GameStart(const std::string& clientPath, const std::vector<std::string>& launcherWords,
                     const std::string& payload, const std::string& publisherKeyPem)
    : m_exePath(fmt::format("{}/vk/vk.exe", clientPath)),
      m_workingFolder(fmt::format("{}/vk", clientPath)),
      m_check(m_exePath, publisherKeyPem) {
    WebLogger::GetInstance()->LogEvent(LOG_EVENT_GAME_START);
    WebLogger::GetInstance()->Log("game start");
    LogInfo(m_exePath, kFunction);
    LogInfo(m_workingFolder, kFunction);
    // Never logged: the arguments carry the login payload.
    m_arguments = BuildGameArguments(launcherWords, payload,
                                     CGameRemoteConfig::GetInstance()->GetCustomParameters());
    LogInfo("LaunchGame", kFunction);
}

bool GameStart::Step() {
    if (m_finished) {
        return true;
    }
    if (!m_check.Step()) {
        return false;
    }
    // Set before Finish so the game is started at most once.
    m_finished = true;
    Finish();
    return true;
}

void GameStart::Finish() {
    // The check's reason stands when no verified file comes back; a later failure replaces it.
    std::string reason = m_check.Reason();
    // The descriptor that was verified is the one executed: a file put in the path's
    // place after the check never runs.
    if (const platform::FileDescriptor game = m_check.TakeVerifiedFile(); game.IsValid()) {
        int error = 0;
        if (!platform::MakeExecutableForOwner(game, &error)) {
            reason = fmt::format("cannot make executable: {}: {}", m_exePath, std::strerror(error));
        } else if (m_pid = platform::StartProcess(game, m_arguments, m_workingFolder, &error); m_pid < 0) {
            reason = fmt::format("start error:{}: {}: {}", error, m_exePath, std::strerror(error));
        }
    }
    // Covers every failure: no verified file, a failed permission change and a failed start all
    // leave m_pid at -1.
    if (m_pid < 0) {
        LogError(reason, kFunction);
        WebLogger::GetInstance()->Log("game start failed");
        LogInfo("LaunchGame Faild", kFunction);
        return;
    }
    WebLogger::GetInstance()->Log("game start success");
    LogInfo("LaunchGame Succ", kFunction);
}

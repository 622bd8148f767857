#include "app/GameStart.h"

#include <fmt/format.h>

#include "app/CWebApp.h"
#include "foundation/Logger.h"
#include "foundation/WebLogger.h"
#include "install/CGameRemoteConfig.h"
#include "platform/ProcessStart.h"
#include "platform/ProgramPath.h"
#include "platform/SignatureCheck.h"

namespace {
constexpr const char* kFunction = "CWebCDlg::LaunchGame";
}  // namespace

std::vector<std::string> BuildGameArguments(const std::vector<std::string>& launcherWords,
                                            const std::string& payload,
                                            const std::string& customParameters) {
    std::vector<std::string> arguments = launcherWords;
    if (arguments.empty()) {
        arguments.push_back(platform::GetProgramPath());
    }
    arguments.push_back("--parameters=" + payload);
    arguments.push_back("--plat_extra=" + customParameters);
    return arguments;
}

int StartGame(const std::vector<std::string>& launcherWords, const std::string& payload,
              const std::string& publisherKeyPem) {
    WebLogger::GetInstance()->LogEvent(LOG_EVENT_GAME_START);
    WebLogger::GetInstance()->Log("game start");

    const std::string clientPath = theApp.GetClientPath();
    const std::string exePath = fmt::format("{}/vk/vk.exe", clientPath);
    LogInfo(exePath, kFunction);
    const std::string workingFolder = fmt::format("{}/vk", clientPath);
    LogInfo(workingFolder, kFunction);
    // Never logged: the arguments carry the login payload.
    const std::vector<std::string> arguments = BuildGameArguments(
        launcherWords, payload, CGameRemoteConfig::GetInstance()->GetCustomParameters());
    LogInfo("LaunchGame", kFunction);

    std::string reason;
    int pid = -1;
    // The descriptor that was verified is the one executed: a file put in the path's
    // place after the check never runs.
    if (const platform::FileDescriptor game = platform::OpenVerifiedFile(exePath, publisherKeyPem, &reason);
        game.IsValid()) {
        int error = 0;
        pid = platform::StartProcess(game, arguments, workingFolder, &error);
        if (pid < 0) {
            reason = fmt::format("start error:{}", error);
        }
    }
    if (pid < 0) {
        LogError(reason, kFunction);
        WebLogger::GetInstance()->Log("game start failed");
        LogInfo("LaunchGame Faild", kFunction);
        return -1;
    }
    WebLogger::GetInstance()->Log("game start success");
    LogInfo("LaunchGame Succ", kFunction);
    return pid;
}

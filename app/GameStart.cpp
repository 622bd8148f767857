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
    Logger* logger = Logger::GetInstance();
    WebLogger::GetInstance()->LogEvent(LOG_EVENT_GAME_START);
    WebLogger::GetInstance()->Log("game start");

    const std::string clientPath = theApp.GetClientPath();
    const std::string exePath = fmt::format("{}/vk/vk.exe", clientPath);
    logger->Info(exePath, kFunction, __FILE__, __LINE__);
    const std::string workingFolder = fmt::format("{}/vk", clientPath);
    logger->Info(workingFolder, kFunction, __FILE__, __LINE__);
    // Never logged: the arguments carry the login payload.
    const std::vector<std::string> arguments = BuildGameArguments(
        launcherWords, payload, CGameRemoteConfig::GetInstance()->GetCustomParameters());
    logger->Info("LaunchGame", kFunction, __FILE__, __LINE__);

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
        logger->Error(reason, kFunction, __FILE__, __LINE__);
        WebLogger::GetInstance()->Log("game start failed");
        logger->Info("LaunchGame Faild", kFunction, __FILE__, __LINE__);
        return -1;
    }
    WebLogger::GetInstance()->Log("game start success");
    logger->Info("LaunchGame Succ", kFunction, __FILE__, __LINE__);
    return pid;
}

// The install steps that turn a downloaded archive into a current installation.
#include <cstdio>
#include <fmt/format.h>

#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "foundation/WebLogger.h"
#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "install/steps/LauncherCopy.h"
#include "install/progress/ReportShapes.h"
#include "platform/FileCopy.h"
#include "platform/FileRemoval.h"
#include "platform/ProgramPath.h"

// Returns 1 once the archive is unpacked, even if the copy or the version file fails. It returns 0
// only for a failed unpack, which leaves the archive in place.
int CGameRemoteConfig::UnzipFile(std::string archivePath, ProgressSink* pMainDlg) {
    if (!OnUnzipFile(archivePath.c_str(), pMainDlg)) {
        ReportFailure("解压失败");
        LogInfo("unzip is error!", "CGameRemoteConfig::UnzipFile");
        WebLogger::GetInstance()->Log("game unzip failed");
        return 0;
    }

    SetRegisties();
    const std::string launcherPath = platform::GetProgramPath();
    LogInfo(launcherPath, "CGameRemoteConfig::UnzipFile");
    // Shortcuts are made only after the copy succeeds, since each of them starts that copy.
    if (platform::CopyFile(launcherPath, LauncherCopyPath())) {
        CreateShortcuts();
    } else {
        LogError(fmt::format("CopyFile ret:{}", platform::GetLastError()),
                 "CGameRemoteConfig::UnzipFile");
    }

    const std::string versionPath =
        fmt::format("{}/game_client_version.txt", GetLauncherContext().GetClientPath());
    // The "e" flag opens the file close-on-exec (glibc). Without a ClientVersion entry the file is
    // still truncated and left empty, which the version check reads as 0.0.0.0.
    if (FILE* versionFile = std::fopen(versionPath.c_str(), "we")) {
        if (const auto version = g_mapRemoteConfig.find("ClientVersion");
            version != g_mapRemoteConfig.end()) {
            std::fwrite(version->second.data(), 1, version->second.size(), versionFile);
        }
        std::fclose(versionFile);
    }
    // Only now: a run ended between the two finds the version current, not a missing
    // archive to download again whole.
    platform::RemoveFile(archivePath);

    // Completion is reported only after the archive is removed.
    ReportCompletion();
    LogInfo("unzip is finish!", "CGameRemoteConfig::UnzipFile");
    return 1;
}

// The update worker: one run per launch, from the resume state to the ready mark.
#include <fmt/format.h>

#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"
#include "install/download/DownloadStop.h"
#include "install/steps/LauncherCopy.h"
#include "install/progress/ProgressSink.h"
#include "install/config/RemoteConfig.h"
#include "install/progress/ReportShapes.h"
#include "install/resume/ResumeState.h"
#include "install/version/VersionCheck.h"
#include "platform/FileCopy.h"
#include "platform/ProgramPath.h"

namespace {

constexpr const char* kWorkerName = "CGameRemoteConfig::InitRemoteConfig";

// The registration steps of a run that needs no update. A failed copy (the running
// program is the copy itself, for one) passes silently and keeps the old shortcuts.
void RegisterWithoutUpdate(CGameRemoteConfig& service) {
    service.SetRegisties();
    const std::string workPath = platform::GetProgramPath();
    const std::string destPath = LauncherCopyPath();
    LogInfo(fmt::format("work_path:{}", workPath), kWorkerName);
    LogInfo(fmt::format("dest_path:{}", destPath), kWorkerName);
    if (platform::CopyFile(workPath, destPath)) {
        service.CreateShortcuts();
    }
    ReportCompletion();
    LogInfo("update finish!", kWorkerName);
}

}  // namespace

std::uint32_t CGameRemoteConfig::InitRemoteConfig(void* lpParameter) {
    auto* pMainDlg = static_cast<ProgressSink*>(lpParameter);
    if (!pMainDlg) {
        LogError("lpParameter is NULL!", kWorkerName);
        return 0;
    }
    CGameRemoteConfig& service = *GetInstance();
    LoadResumeState();
    if (!RunConfigurationStep()) {
        return 0;
    }
    ProgressSink::InitWebBrower();
    if (RunVersionCheck()) {
        if (!service.OnDownLoad(pMainDlg) && !DownloadStop::GetInstance().StopRequested()) {
            ReportFailure("更新失败,请检查网络");
            LogError("download error", kWorkerName);
        }
        return 0;
    }
    RegisterWithoutUpdate(service);
    return 0;
}

// The first phase of start-up: browser emulation, the start reports, the launcher folders
// and the crash-dump filter. It runs before the single-instance test, so a launcher that
// then refuses to run has done all of it too.
#include <fmt/format.h>

#include "app/AfxMessageBox.h"
#include "app/CWebApp.h"
#include "app/CWebBrowserHelper.h"
#include "app/LauncherFolders.h"
#include "foundation/CrashDumpHandler.h"
#include "foundation/Logger.h"
#include "foundation/WebLogger.h"
#include "install/CGameRemoteConfig.h"
#include "platform/MessageBox.h"

bool CWebApp::InitApplication() {
    CWebBrowserHelper::GetInstance();
    CWebBrowserHelper::FixBrowserVersion();
    WebLogger::GetInstance()->LogEvent(LOG_EVENT_CREATE);
    WebLogger::GetInstance()->Log("launcher start");

    std::string storedInstallPath;
    CGameRemoteConfig::GetInstance()->QueryRegistryKey("InstallPath", &storedInstallPath);
    SettleFolders(ChooseInstallPath(GetLauncherFolder(), storedInstallPath));
    if (const platform::DWORD error = CreateLauncherFolders(m_strInstallPath, m_strClientPath)) {
        const std::string text = fmt::format("创建数据目录失败,错误id:{}", error);
        WebLogger::GetInstance()->Log(text);
        AfxMessageBox(text, platform::MB_OK);
        return false;
    }

    InstallCrashDumpHandler();
    LogInfo(m_strInstallPath, "CWebApp::InitApplication");
    LogInfo(m_strClientPath, "CWebApp::InitApplication");
    return true;
}

#include "support/LauncherState.h"

#include <cstdlib>
#include <mutex>

#include "app/CImpIDispatch.h"
#include "app/CWebApp.h"
#include "foundation/CrashDumpHandler.h"
#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "install/DownloadStop.h"
#include "install/InstallState.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/SingleInstanceLock.h"
#include "settings/ServerHostForTests.h"
#include "testkit/AccountFolders.h"

void UseFreshAccount(const std::string& home, const std::string& runtime) {
    for (const auto& [name, folder] : MakeAccountFolders(home)) {
        ::setenv(name.c_str(), folder.c_str(), 1);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    platform::SetRegistryHivePaths(home + "/.local/share/velkar/registry/HKCU.sqlite",
                                   home + "/system/registry/HKLM.sqlite");
}

void ResetLauncherState() {
    g_mapRemoteConfig.clear();
    g_localClientVersion = LocalClientVersion();
    g_noLocalVersion = 0;
    {
        std::lock_guard lock(g_csDownloadCounters);
        g_resumeOffset = 0;
        g_totalSize = 0;
        g_downloadedSize = 0;
        g_strDownloadUrlHash.clear();
        g_strDownloadValidator.clear();
        g_bDownloadStateOwned = false;
    }
    DownloadStop::GetInstance().Reset();
    g_szDownloadProgress.clear();
    g_szUnzipProgress.clear();

    // A test's own CWebApp made itself the context and is gone.
    SetLauncherContext(&theApp);
    theApp.m_pDispatch = nullptr;
    theApp.m_pMainWnd = nullptr;
    theApp.m_lpCmdLine.clear();
    theApp.m_strInstallPath.clear();
    theApp.m_strClientPath.clear();
    theApp.m_hMutex.reset();
    theApp.SetProcessList(nullptr);
    theApp.SetQuitHook(nullptr);

    g_strDumpPrefix.clear();
    SetServerHostForTests("");
    platform::SetMessageBoxHandler(nullptr);
    Logger::GetInstance()->Reopen();
}

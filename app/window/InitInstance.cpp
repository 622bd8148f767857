// The second phase of start-up and the exit: the page bridge object, the uninstall road,
// the two refusals, and the main window's modal run.
#include <cstdlib>

#include "app/CImpIDispatch.h"
#include "app/CWebApp.h"
#include "app/window/CWebDlg.h"
#include "app/LauncherFolders.h"
#include "foundation/Constants.h"
#include "foundation/CrashDumpHandler.h"
#include "foundation/Logger.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstanceLock.h"

int CWebApp::InitInstance() {
    m_pDispatch = std::make_unique<CImpIDispatch>();

    // The uninstall road and the refusals end the process here, without ExitInstance.
    if (IsUninstallCommandLine(m_lpCmdLine)) {
        UnInstall();
        m_hMutex.reset();
        std::exit(0);
    }
    if (CheckSingleInstance() || IsGameRunning()) {
        platform::MessageBox("游戏已启动", g_strGameName, platform::MB_ICONINFORMATION);
        std::exit(0);
    }

    LogInfo("Laucher Start", "CWebApp::InitInstance");
    {
        CWebDlg dlg(*this);
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    return 0;
}

int CWebApp::ExitInstance() {
    m_pDispatch.reset();
    UninstallCrashDumpHandler();
    return 0;
}

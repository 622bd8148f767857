#include "support/app/AppState.h"

#include "app/CImpIDispatch.h"
#include "app/CWebApp.h"
#include "foundation/LauncherContext.h"
#include "platform/SingleInstanceLock.h"
#include "support/LauncherState.h"

void ResetAppState() {
    theApp.m_pDispatch = nullptr;
    theApp.m_pMainWnd = nullptr;
    theApp.m_lpCmdLine.clear();
    theApp.m_strInstallPath.clear();
    theApp.m_strClientPath.clear();
    theApp.m_hMutex.reset();
    theApp.SetProcessList(nullptr);
    theApp.SetQuitHook(nullptr);
    theApp.SetRemovalDelay(CWebApp::kRemovalDelay);
    ResetInstallState();
    // After the layers below, whose reset registers the tests' own context; the log
    // opened there is named after the program either way.
    SetLauncherContext(&theApp);
}

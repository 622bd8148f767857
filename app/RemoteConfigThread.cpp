// Start of the update worker; it is never awaited and ends with the process.
#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "app/CWebApp.h"
#include "app/window/CWebDlg.h"
#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"

void CWebApp::StartRemoteConfigThread() {
    try {
        ProgressSink* sink = m_pMainWnd;
        std::thread(&CGameRemoteConfig::InitRemoteConfig, static_cast<void*>(sink)).detach();
    } catch (const std::system_error& error) {
        // Without the worker the window stays without a page and the game does not start.
        LogError(fmt::format("CreateThread error:{}", error.code().value()),
                 "CWebApp::StartRemoteConfigThread");
    }
}

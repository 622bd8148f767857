#include "app/CWebApp.h"

#include <filesystem>
#include <unistd.h>
#include <vector>
#include <fmt/format.h>

#include "app/CImpIDispatch.h"
#include "app/window/CWebDlg.h"
#include "foundation/Constants.h"
#include "foundation/Logger.h"
#include "platform/ProcessList.h"
#include "platform/ProgramPath.h"
#include "platform/SingleInstanceLock.h"

// Never destroyed: the update worker, never awaited, reads the folders until the process is gone.
CWebApp& theApp = *new CWebApp;

CWebApp::CWebApp()
    : m_strAppName(std::filesystem::path(platform::GetProgramPath()).stem().string()) {
    SetLauncherContext(this);
}

CWebApp::~CWebApp() { UnsetLauncherContext(this); }

std::string CWebApp::GetInstallPath() const { return m_strInstallPath; }

std::string CWebApp::GetClientPath() const { return m_strClientPath; }

const char* CWebApp::GetAppName() const { return m_strAppName.c_str(); }

void CWebApp::SettleFolders(const std::string& installPath) {
    m_strInstallPath = installPath;
    m_strClientPath = fmt::format("{}/client", installPath);
}

std::string CWebApp::GetLauncherFolder() {
    return std::filesystem::path(platform::GetProgramPath()).parent_path().string() + "/";
}

bool CWebApp::CheckSingleInstance() {
    m_hMutex = std::make_unique<platform::SingleInstanceLock>(g_strGameName);
    return m_hMutex->HeldElsewhere();
}

void CWebApp::SetProcessList(const platform::ProcessList* list) { m_pProcessList = list; }

void CWebApp::SetRemovalDelay(std::chrono::milliseconds delay) { m_removalDelay = delay; }

namespace {

constexpr const char* kGameExeFile = "vk.exe";

}  // namespace

bool CWebApp::IsGameRunning() {
    // Only the game's file is looked at closely; every other process costs one link read.
    static const platform::ProcessList systemList(kGameExeFile);
    const platform::ProcessList& list = m_pProcessList ? *m_pProcessList : systemList;
    std::vector<platform::ProcessEntry> processes;
    if (!list.Snapshot(&processes)) {
        LogError("get snapshot error", "CWebApp::IsGameRunning");
        return true;
    }
    // Only the game's own file counts: the launcher, under whatever name it runs (its
    // copy in the install folder included), must never refuse itself.
    const pid_t self = ::getpid();
    for (const platform::ProcessEntry& process : processes) {
        if (process.exeFile == kGameExeFile && process.pid != self) {
            return true;
        }
    }
    return false;
}

void CWebApp::Quit() {
    if (m_quitHook) {
        m_quitHook();
    }
}

void CWebApp::SetQuitHook(std::function<void()> hook) { m_quitHook = std::move(hook); }

void CWebApp::OnWndDestroy() {
    LogInfo("wnd destory", "CWebApp::OnWndDestroy");
}

void CWebApp::InvokeExternal(const std::vector<BridgeArgument>& arguments) {
    if (m_pDispatch) {
        m_pDispatch->Invoke(arguments, m_pMainWnd);
    }
}

std::vector<std::string> CWebApp::GetCommandLineWords() const { return m_lpCmdLine; }

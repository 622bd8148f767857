// The application object: launcher folders and name, single instance, game-running
// check, start-up and exit, the uninstall road, and the page bridge object it owns.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/IMainWindowApp.h"
#include "foundation/LauncherContext.h"

class CImpIDispatch;
class CWebDlg;
namespace platform {
class ProcessList;
class SingleInstanceLock;
}  // namespace platform

class CWebApp : public ILauncherContext, public IMainWindowApp {
public:
    // Registers itself as the launcher context, and withdraws itself when destroyed.
    CWebApp();
    ~CWebApp();

    // Start-up and exit, driven by main() in this order. InitApplication answers false,
    // after its message box, when a launcher folder cannot be created; main() then ends
    // with -1. InitInstance ends the process itself (code 0) on the uninstall road and on
    // a refusal; otherwise it returns once the main window is closed. ExitInstance answers
    // the exit code.
    bool InitApplication();
    int InitInstance();
    int ExitInstance();

    // Copies of the settled folders; empty before InitApplication.
    std::string GetInstallPath() const override;
    std::string GetClientPath() const override;
    // The program file's base name without extension; valid for the whole process.
    const char* GetAppName() const override;

    // True when another launcher of this session holds the lock; the lock object is kept
    // in m_hMutex either way.
    bool CheckSingleInstance();
    // True when a process other than this one runs the file "vk.exe", or the process list
    // cannot be read.
    bool IsGameRunning();
    // Where IsGameRunning reads the processes; null restores the system's list.
    void SetProcessList(const platform::ProcessList* list);

    // Ends the main window's modal run through the hook the main window registered;
    // does nothing while no hook is set.
    void Quit() override;
    void SetQuitHook(std::function<void()> hook) override;
    void OnWndDestroy() override;
    void StartRemoteConfigThread() override;
    // Hands the page's call to m_pDispatch with m_pMainWnd.
    void InvokeExternal(const std::vector<BridgeArgument>& arguments) override;
    std::vector<std::string> GetCommandLineWords() const override;

    void UnInstall();
    bool DeleteNotNullDir(std::string path);
    // How long after the uninstall the install folder goes: long enough for the launcher
    // to have ended. Tests shorten it.
    static constexpr std::chrono::milliseconds kRemovalDelay{3000};
    void SetRemovalDelay(std::chrono::milliseconds delay);

    // Sets the install folder and the client folder "<install>/client" beneath it.
    void SettleFolders(const std::string& installPath);
    // The folder of the running program file, ending with "/".
    static std::string GetLauncherFolder();

    std::unique_ptr<CImpIDispatch> m_pDispatch;
    // The main window while its modal run lasts; the update worker reports to it and the
    // page bridge hands the page's calls to it.
    CWebDlg* m_pMainWnd = nullptr;
    // The launcher's own command line, program word first, as main() received it.
    std::vector<std::string> m_lpCmdLine;
    std::string m_strInstallPath;
    std::string m_strClientPath;
    std::unique_ptr<platform::SingleInstanceLock> m_hMutex;

private:
    std::string m_strAppName;
    const platform::ProcessList* m_pProcessList = nullptr;
    std::function<void()> m_quitHook;
    std::chrono::milliseconds m_removalDelay = kRemovalDelay;
};

extern CWebApp& theApp;

// The uninstall road of the application object: confirmation, removal of the client
// folder, the shortcuts and the uninstall key, then the delayed removal of the install
// folder, which takes the launcher's own file with it once the process has ended.
#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "app/AfxMessageBox.h"
#include "app/CWebApp.h"
#include "foundation/Constants.h"
#include "foundation/Logger.h"
#include "foundation/WebLogger.h"
#include "install/CGameRemoteConfig.h"
#include "platform/DelayedRemoval.h"
#include "platform/MessageBox.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void ShowBox(const char* text) {
    platform::MessageBox(text, g_strGameName, platform::MB_ICONINFORMATION);
}

void ShowFailure() { ShowBox("卸载失败,请关闭游戏后重试."); }

}  // namespace

void CWebApp::UnInstall() {
    if (CheckSingleInstance() || IsGameRunning()) {
        ShowBox("游戏正在运行,请关闭游戏后重试");
        return;
    }
    if (AfxMessageBox("确定要卸载吗?", platform::MB_YESNO) != platform::IDYES) {
        return;
    }
    // A folder that exists but cannot be removed completely stops the uninstall.
    const auto removeFolder = [this](const std::string& folder) {
        LogInfo(folder, "CWebApp::UnInstall");
        if (Exists(folder) && !DeleteNotNullDir(folder)) {
            LogError("unistall error", "CWebApp::UnInstall");
            ShowFailure();
            return false;
        }
        return true;
    };

    WebLogger::GetInstance()->Log("game uninstall start");
    LogInfo("Begin uninstall", "CWebApp::UnInstall");
    if (!removeFolder(m_strClientPath)) {
        return;
    }
    if (const std::string startMenu = platform::GetStartMenuFolder();
        !startMenu.empty() && !removeFolder(fmt::format("{}/Apps/{}", startMenu, g_strDitchName))) {
        return;
    }

    if (const std::string desktop = platform::GetDesktopFolder(); !desktop.empty()) {
        const std::string shortcut = fmt::format("{}/{}.desktop", desktop, g_strGameName);
        LogInfo(shortcut, "CWebApp::UnInstall");
        std::error_code ec;
        if (Exists(shortcut) && !fs::remove(shortcut, ec)) {
            LogError("unistall error", "CWebApp::UnInstall");
            ShowFailure();
        }
    }

    CGameRemoteConfig::GetInstance()->RemoveRegisties();
    LogError("unistall succ", "CWebApp::UnInstall");
    Logger::GetInstance()->Close();
    platform::ScheduleFolderRemoval(GetInstallPath(), m_removalDelay);
    WebLogger::GetInstance()->Log("game unintall success");
}

bool CWebApp::DeleteNotNullDir(std::string path) {
    LogInfo(path, "CWebApp::DeleteNotNullDir");
    std::error_code ec;
    // A link is removed itself, never followed: what it points to lies outside the folder.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        return fs::remove(path, ec);
    }
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        std::error_code entryError;
        if (fs::is_directory(fs::symlink_status(entry, entryError))) {
            DeleteNotNullDir(entry.string());
        }
        // Failures are not examined here: the folder's own removal below tells.
        fs::remove(entry, entryError);
    }
    ec.clear();
    return fs::remove(path, ec);
}

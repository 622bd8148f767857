#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CWebApp.h"
#include "platform/MessageBox.h"
#include "platform/ProcessList.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "platform/SingleInstanceLock.h"
#include "settings/ServerHostForTests.h"
#include "support/ChildProcess.h"
#include "support/FixedProcessList.h"
#include "support/LogFile.h"
#include "support/ReportMark.h"
#include "testkit/LoopbackServer.h"
#include "testkit/WaitUntil.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

const std::string kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\vk_pelisand";
const std::string kConfirm = "确定要卸载吗?";
const std::string kRefusal = "游戏正在运行,请关闭游戏后重试";
const std::string kFailure = "卸载失败,请关闭游戏后重试.";
// Shorter than the launcher's, and still long enough to see the folder outlive the call.
constexpr std::chrono::milliseconds kRemovalDelay{1500};

struct Box {
    std::string text;
    std::string caption;
    unsigned type;
    bool operator==(const Box&) const = default;
};

void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << path.filename().string();
}

bool KeyExists() {
    RegistryKeyHandle key;
    return RegOpenKeyEx(HKEY_CURRENT_USER, kUninstallKey, KEY_QUERY_VALUE, key.Put()) == ERROR_SUCCESS;
}

// An installed launcher as the install steps leave it: the install folder (with a blank
// in its path) holding the launcher copy, the client folder and the uninstall shortcut,
// the two start-menu entries, the desktop entry and the uninstall key; and beside them
// things of the user's own that must survive.
class Uninstall : public testing::Test {
protected:
    void SetUp() override {
        const fs::path home = std::getenv("HOME");
        m_install = home / "Program Files" / "vk-pelisand";
        m_client = m_install / "client";
        m_startMenu =
            fs::path(std::getenv("XDG_DATA_HOME")) / "applications" / "Apps" / "pelisand";
        m_desktop = home / "Desktop";
        for (const char* file :
             {"Velkar.exe", "Velkar-卸载.desktop", "vk.zip", "tempdownload.dat"}) {
            Touch(m_install / file);
        }
        for (const char* file : {"game_client_version.txt", "vk/vk.exe", "vk/data/maps/a.pak",
                                 "vk/data/maps/deep/b.pak", "vk/data/sound/c.pak"}) {
            Touch(m_client / file);
        }
        Touch(m_startMenu / "Velkar.desktop");
        Touch(m_startMenu / "Velkar-卸载.desktop");
        Touch(m_startMenu.parent_path() / "other-game.desktop");
        Touch(m_desktop / "Velkar.desktop");
        Touch(m_desktop / "notes.txt");
        Touch(home / "Program Files" / "other" / "keep.txt");

        RegistryKeyHandle key;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kUninstallKey, KEY_ALL_ACCESS, key.Put(), nullptr),
                  ERROR_SUCCESS);
        const std::string path = m_install.string();
        RegSetValueEx(key.Get(), "InstallPath", REG_SZ, path.c_str(),
                      static_cast<DWORD>(path.size() + 1));

        theApp.SettleFolders(m_install.string());
        // Only the test that watches the folder outlive the call waits for the removal.
        theApp.SetRemovalDelay(std::chrono::milliseconds(0));
        // Tests running beside this one may start games of their own.
        theApp.SetProcessList(&m_noGame);
        SetServerHostForTests(m_server.Start());
        SetMessageBoxHandler([this](const std::string& text, const std::string& caption,
                                    unsigned type) {
            m_boxes.push_back({text, caption, type});
            return (type & MB_TYPEMASK) == MB_YESNO ? m_answer : IDOK;
        });
    }

    void TearDown() override {
        SetMessageBoxHandler(nullptr);
        theApp.SetProcessList(nullptr);
        theApp.m_hMutex.reset();
    }

    Box Confirmation() const {
        return {kConfirm, theApp.GetAppName(), MB_YESNO | MB_ICONQUESTION};
    }

    // Runs the uninstall in a child process of a user without root rights, who owns the
    // installation but not what a test locked; true when the child saw the confirmation
    // and then the failure box.
    bool UnprivilegedUninstallShowsFailure() {
        GiveToUnprivileged(std::getenv("HOME"));
        const auto uninstall = [this] {
            theApp.UnInstall();
            const Box failure{kFailure, "Velkar", MB_ICONINFORMATION};
            return m_boxes == std::vector<Box>{Confirmation(), failure} ? 0 : 1;
        };
        return RunInChild(uninstall, true) == 0;
    }

    // Nothing of the installation was removed.
    void ExpectUntouched() {
        EXPECT_TRUE(fs::exists(m_client / "vk" / "data" / "maps" / "a.pak"));
        EXPECT_TRUE(fs::exists(m_startMenu / "Velkar.desktop"));
        EXPECT_TRUE(fs::exists(m_desktop / "Velkar.desktop"));
        EXPECT_TRUE(KeyExists());
        EXPECT_TRUE(fs::exists(m_install / "Velkar.exe"));
    }

    void ExpectUserFilesKept() {
        EXPECT_TRUE(fs::exists(m_startMenu.parent_path() / "other-game.desktop"));
        EXPECT_TRUE(fs::exists(m_desktop / "notes.txt"));
        EXPECT_TRUE(fs::exists(m_install.parent_path() / "other" / "keep.txt"));
    }

    fs::path m_install;
    fs::path m_client;
    fs::path m_startMenu;
    fs::path m_desktop;
    FixedProcessList m_noGame{true, {{1, "init"}, {4242, "Velkar.exe"}}};
    LoopbackServer m_server;
    std::vector<Box> m_boxes;
    int m_answer = IDYES;
};

}  // namespace

TEST_F(Uninstall, ConfirmedRemovesEverythingAndReportsInOrder) {
    theApp.SetRemovalDelay(kRemovalDelay);
    const auto started = std::chrono::steady_clock::now();
    theApp.UnInstall();

    EXPECT_EQ(m_boxes, std::vector<Box>{Confirmation()});
    EXPECT_FALSE(fs::exists(m_client));
    EXPECT_FALSE(fs::exists(m_startMenu));
    EXPECT_FALSE(fs::exists(m_desktop / "Velkar.desktop"));
    EXPECT_FALSE(KeyExists());
    // The install folder, the launcher's own file in it, goes after the delay.
    EXPECT_TRUE(fs::exists(m_install / "Velkar.exe"));
    EXPECT_TRUE(GoneWithin(m_install, std::chrono::seconds(30)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, kRemovalDelay);
    ExpectUserFilesKept();

    const std::vector<std::string> requests = RequestsBeforeReportMark(m_server);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("&error_msg=game%20uninstall%20start"), std::string::npos);
    EXPECT_NE(requests[1].find("&error_msg=game%20unintall%20success"), std::string::npos);

    const std::string log = ReadLogFile();
    const std::vector<std::string> expected = {
        "[INFO][CWebApp::UnInstall::", "] Begin uninstall\n",
        "] " + m_client.string() + "\n",
        "[INFO][CWebApp::DeleteNotNullDir::", "] " + m_client.string() + "\n",
        "] " + m_startMenu.string() + "\n",
        "] " + (m_desktop / "Velkar.desktop").string() + "\n",
        "[INFO][CGameRemoteConfig::RemoveRegisties::", "] lret:0\n",
        "[ERROR][CWebApp::UnInstall::", "][unistall succ]\n",
    };
    std::size_t pos = 0;
    for (const std::string& part : expected) {
        pos = log.find(part, pos);
        ASSERT_NE(pos, std::string::npos) << part << "\n" << log;
    }
    EXPECT_EQ(log.find("unistall error"), std::string::npos) << log;
    // One line for every folder the removal entered: client, vk, data, maps, deep, sound,
    // and the start-menu folder.
    std::size_t folders = 0;
    for (pos = log.find("[CWebApp::DeleteNotNullDir::"); pos != std::string::npos;
         pos = log.find("[CWebApp::DeleteNotNullDir::", pos + 1)) {
        ++folders;
    }
    EXPECT_EQ(folders, 7u) << log;
}

TEST_F(Uninstall, DeclinedRemovesNothing) {
    m_answer = IDNO;
    theApp.UnInstall();
    EXPECT_EQ(m_boxes, std::vector<Box>{Confirmation()});
    ExpectUntouched();
    EXPECT_EQ(CloseAndReadLog().find("Begin uninstall"), std::string::npos);
    EXPECT_TRUE(RequestsBeforeReportMark(m_server).empty());
}

TEST_F(Uninstall, RefusedBesideAnotherLauncherOrARunningGame) {
    const Box refusal{kRefusal, "Velkar", MB_ICONINFORMATION};
    {
        SingleInstanceLock otherLauncher("Velkar");
        CWebApp app;
        app.SettleFolders(m_install.string());
        app.UnInstall();
        EXPECT_EQ(m_boxes, std::vector<Box>{refusal});
        EXPECT_NE(app.m_hMutex, nullptr);
    }
    const FixedProcessList gameRunning(true, {{1, "init"}, {4242, "vk.exe"}});
    const FixedProcessList unreadable(false, {});
    for (const ProcessList* list : std::vector<const ProcessList*>{&gameRunning, &unreadable}) {
        m_boxes.clear();
        theApp.SetProcessList(list);
        theApp.UnInstall();
        EXPECT_EQ(m_boxes, std::vector<Box>{refusal});
        theApp.m_hMutex.reset();
    }
    ExpectUntouched();
    EXPECT_TRUE(RequestsBeforeReportMark(m_server).empty());
}

TEST_F(Uninstall, NeverMadeShortcutsAreNoFailure) {
    fs::remove_all(m_startMenu.parent_path());
    fs::remove_all(m_desktop);
    theApp.UnInstall();
    EXPECT_EQ(m_boxes, std::vector<Box>{Confirmation()});
    EXPECT_FALSE(KeyExists());
    const std::string log = ReadLogFile();
    EXPECT_NE(log.find("] " + m_startMenu.string() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] " + (m_desktop / "Velkar.desktop").string() + "\n"), std::string::npos);
    EXPECT_EQ(log.find("unistall error"), std::string::npos) << log;
    EXPECT_TRUE(GoneWithin(m_install, std::chrono::seconds(30)));
}

// A link in the game's folder is removed as a link: what it points to is the user's.
TEST_F(Uninstall, LinksAreRemovedNotFollowed) {
    const fs::path outside = fs::path(std::getenv("HOME")) / "Saved Games";
    Touch(outside / "slot1.sav");
    fs::create_directory_symlink(outside, m_client / "vk" / "saves");
    fs::create_symlink(outside / "slot1.sav", m_client / "last.sav");
    EXPECT_TRUE(theApp.DeleteNotNullDir(m_client.string()));
    EXPECT_FALSE(fs::exists(m_client));
    EXPECT_TRUE(fs::exists(outside / "slot1.sav"));

    fs::create_directory_symlink(outside, m_client);
    EXPECT_TRUE(theApp.DeleteNotNullDir(m_client.string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_client)));
    EXPECT_TRUE(fs::exists(outside / "slot1.sav"));
}

// Run by a user who may not delete one sub-folder: everything else of the client folder
// goes, then the uninstall stops with the failure box and leaves the rest in place.
TEST_F(Uninstall, AClientFolderThatCannotGoStopsTheUninstall) {
    const fs::path locked = m_client / "vk" / "data" / "sound";
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    EXPECT_TRUE(UnprivilegedUninstallShowsFailure());
    EXPECT_TRUE(fs::exists(locked / "c.pak"));
    EXPECT_FALSE(fs::exists(m_client / "vk" / "vk.exe"));
    EXPECT_FALSE(fs::exists(m_client / "vk" / "data" / "maps"));
    EXPECT_FALSE(fs::exists(m_client / "game_client_version.txt"));
    EXPECT_TRUE(fs::exists(m_startMenu / "Velkar.desktop"));
    EXPECT_TRUE(fs::exists(m_desktop / "Velkar.desktop"));
    EXPECT_TRUE(KeyExists());
    const std::string log = ReadLogFile();
    EXPECT_NE(log.find("[ERROR][CWebApp::UnInstall::"), std::string::npos) << log;
    EXPECT_NE(log.find("][unistall error]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("unistall succ"), std::string::npos) << log;
}

// A desktop entry that cannot be deleted shows the failure box, and the uninstall still
// runs to its end.
TEST_F(Uninstall, AStuckDesktopEntryStillCompletes) {
    ASSERT_EQ(chmod(m_desktop.c_str(), 0555), 0);
    EXPECT_TRUE(UnprivilegedUninstallShowsFailure());
    EXPECT_TRUE(fs::exists(m_desktop / "Velkar.desktop"));
    EXPECT_FALSE(fs::exists(m_client));
    EXPECT_FALSE(fs::exists(m_startMenu));
    EXPECT_FALSE(KeyExists());
    EXPECT_TRUE(GoneWithin(m_install, std::chrono::seconds(30)));
    ExpectUserFilesKept();
    const std::string log = ReadLogFile();
    EXPECT_NE(log.find("][unistall error]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("][unistall succ]\n"), std::string::npos) << log;
}

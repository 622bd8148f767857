// Start-up's first phase in this test process. The launcher folder is the test program's
// own, so every case stores an install folder of its own under the uninstall key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CWebApp.h"
#include "foundation/Constants.h"
#include "foundation/CrashDumpHandler.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "platform/UrlEscape.h"
#include "settings/ServerHostForTests.h"
#include "support/LogFile.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct Box {
    std::string text;
    std::string caption;
    unsigned type = 0;
};

class InitApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No connection left waiting for a next request: the server stops at once.
        m_server.Server().set_keep_alive_max_count(1);
        SetServerHostForTests(m_server.Start());
        platform::SetMessageBoxHandler([this](const std::string& text, const std::string& caption,
                                              unsigned type) {
            m_boxes.push_back({text, caption, type});
            return platform::IDOK;
        });
    }
    void TearDown() override {
        platform::SetMessageBoxHandler({});
        SetServerHostForTests("");
    }

    static void StoreInstallPath(const std::string& path) {
        platform::RegistryKeyHandle key;
        ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, g_lpszUninstallKey,
                                           platform::KEY_ALL_ACCESS, key.Put(), nullptr),
                  platform::ERROR_SUCCESS);
        platform::RegSetValueEx(key.Get(), "InstallPath", platform::REG_SZ, path.c_str(),
                                static_cast<platform::DWORD>(path.size() + 1));
    }

    // Waits up to 60 s (a loaded machine) for a request whose address holds `part`.
    bool Requested(const std::string& part) const {
        for (std::size_t seen = 0;; ++seen) {
            const auto requests = m_server.Requests();
            if (std::any_of(requests.begin(), requests.end(), [&](const std::string& request) {
                    return request.find(part) != std::string::npos;
                })) {
                return true;
            }
            if (!m_server.WaitForRequests(requests.size() + 1, 60000)) {
                return false;
            }
        }
    }

    LoopbackServer m_server;
    std::vector<Box> m_boxes;
};

}  // namespace

TEST_F(InitApplicationTest, StoredInstallFolderIsTakenAndItsClientFolderCreated) {
    TempDir games;
    StoreInstallPath(games.Path());

    ASSERT_TRUE(theApp.InitApplication());
    UninstallCrashDumpHandler();
    EXPECT_EQ(theApp.GetInstallPath(), games.Path());
    EXPECT_EQ(theApp.GetClientPath(), games.Path() + "/client");
    EXPECT_TRUE(fs::is_directory(games.Path() + "/client"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(Requested("&ac=create"));
    EXPECT_TRUE(Requested("error_msg=launcher%20start"));
    const std::string log = CloseAndReadLog();
    EXPECT_THAT(log, HasSubstr("[CWebApp::InitApplication::"));
    EXPECT_THAT(log, HasSubstr("] " + games.Path() + "\n"));
    EXPECT_THAT(log, HasSubstr("] " + games.Path() + "/client\n"));
}

TEST_F(InitApplicationTest, FolderThatCannotBeCreatedEndsWithTheBoxAndTheReport) {
    TempDir temp;
    // A stored install folder that is a file: its client folder cannot be made.
    const std::string file = temp.Path() + "/file";
    std::ofstream(file) << "x";
    StoreInstallPath(file);

    EXPECT_FALSE(theApp.InitApplication());
    const std::string text = "创建数据目录失败,错误id:3";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, text);
    EXPECT_EQ(m_boxes[0].caption, theApp.GetAppName());
    EXPECT_EQ(m_boxes[0].type, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    EXPECT_TRUE(Requested("error_msg=" + platform::UrlEscapeSegment(text)));
    EXPECT_EQ(g_strDumpPrefix, "");
    EXPECT_THAT(CloseAndReadLog(), Not(HasSubstr("[CWebApp::InitApplication::")));
}

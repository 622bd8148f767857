/*
 * Tests how client version text is parsed and ordered, and how the version check compares
 * game_client_version.txt in the client folder with the remote "ClientMiniUpdateVersion". The
 * check reads and sets the globals g_mapRemoteConfig, g_localClientVersion and g_noLocalVersion,
 * so each case resets them first. Log output is read back with CloseAndReadLog to check what the
 * check and the parser record.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "install/version/LocalClientVersion.h"
#include "install/version/VersionCheck.h"
#include "platform/FileDescriptor.h"
#include "support/CountOf.h"
#include "support/LogFile.h"
#include "support/TestLauncherContext.h"
#include "testkit/TempDir.h"

namespace {

LocalClientVersion Version(int major, int minor, int build, int revision) {
    LocalClientVersion version;
    version.m_nMajor = major;
    version.m_nMinor = minor;
    version.m_nBuild = build;
    version.m_nRevision = revision;
    return version;
}

// Renders the four parts dot-separated so a whole version compares as one string.
std::string Text(const LocalClientVersion& v) {
    return std::to_string(v.m_nMajor) + "." + std::to_string(v.m_nMinor) + "." +
           std::to_string(v.m_nBuild) + "." + std::to_string(v.m_nRevision);
}

}  // namespace

// Each dot-separated part is read like atoi: leading blanks and a sign are skipped, reading stops
// at the first non-digit, missing parts are 0 and a fifth part is ignored. "ver1.2" gives 0.2,
// "1..3" gives 1.0.3, and "- 5" gives 0 because a space follows the sign. Out-of-range parts
// clamp, so 2147483648 becomes 2147483647 and -99999999999 becomes -2147483648.
TEST(ClientVersion, TextsParseLikeAtoiPerPart) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "0.0.0.0"},
        {"1", "1.0.0.0"},
        {"1.2", "1.2.0.0"},
        {"1.2.3.4", "1.2.3.4"},
        {"1.2.3.4.5", "1.2.3.4"},
        {" 7", "7.0.0.0"},
        {"\t 7. +8", "7.8.0.0"},
        {"-1", "-1.0.0.0"},
        {"x.y", "0.0.0.0"},
        {"ver1.2", "0.2.0.0"},
        {"1a.2b", "1.2.0.0"},
        {"1..3", "1.0.3.0"},
        {"1.2.3.4\n", "1.2.3.4"},
        {"1.0.0.2\r", "1.0.0.2"},
        {"- 5", "0.0.0.0"},
        {"2147483647.2147483648.-2147483648.-99999999999", "2147483647.2147483647.-2147483648.-2147483648"},
        {"99999999999999999999999", "2147483647.0.0.0"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Text(ParseLocalClientVersion(text)), expected) << "text: " << text;
    }
}

TEST(ClientVersion, OrderComparesPartsAsSignedNumbersFromMajorDown) {
    struct Case {
        LocalClientVersion left, right;
        bool less;
    };
    const std::vector<Case> cases = {
        {Version(1, 2, 3, 4), Version(1, 2, 3, 4), false},
        {Version(1, 2, 3, 4), Version(1, 2, 3, 5), true},
        {Version(1, 9, 9, 9), Version(2, 0, 0, 0), true},
        {Version(10, 0, 0, 0), Version(9, 0, 0, 0), false},
        {Version(1, 3, 0, 0), Version(1, 2, 9, 9), false},
        {Version(-1, 0, 0, 0), Version(0, 0, 0, 0), true},
        {Version(0, 0, 0, 0), Version(0, 0, 0, 1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left < c.right, c.less) << Text(c.left) << " < " << Text(c.right);
    }
}

// The text is logged under the parser's name; with a null version nothing is parsed or logged, so
// "9.9" never appears.
TEST(ClientVersion, ParserLogsTheTextAndIgnoresANullVersion) {
    LocalClientVersion version;
    CGameRemoteConfig::CStringToLocalClientVersion("3.1", &version);
    CGameRemoteConfig::CStringToLocalClientVersion("9.9", nullptr);
    EXPECT_EQ(Text(version), "3.1.0.0");
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[INFO][CGameRemoteConfig::CStringToLocalClientVersion::"),
              std::string::npos);
    EXPECT_NE(log.find("] local_client_version:3.1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("9.9"), std::string::npos) << log;
}

TEST(ClientVersion, CheckComparesTheVersionFileWithTheMinimum) {
    struct Case {
        const char* name;
        std::optional<std::string> file;     // nullopt: no version file
        std::optional<std::string> minimum;  // nullopt: no "ClientMiniUpdateVersion"
        bool updateNeeded;
        int noLocalVersion;
        std::string installed;
    };
    const std::string longLine = "1.2.3." + std::string(57, '0') + "7";  // 64 characters
    const std::vector<Case> cases = {
        {"no file", std::nullopt, "0.0.0.1", true, 1, "0.0.0.0"},
        {"no file, empty minimum", std::nullopt, "", false, 1, "0.0.0.0"},
        {"no key downloads even when current", "9.9.9.9", std::nullopt, true, 0, "9.9.9.9"},
        {"empty file", "", "0.0.0.1", true, 0, "0.0.0.0"},
        {"equal", "1.0.0.2", "1.0.0.2", false, 0, "1.0.0.2"},
        {"older", "1.0.0.2", "1.0.0.3", true, 0, "1.0.0.2"},
        {"numeric order", "10.0.0.0", "9.0.0.0", false, 0, "10.0.0.0"},
        {"minimum with carriage return", "1.0.0.2", "1.0.0.2\r", false, 0, "1.0.0.2"},
        {"first line only", "1.0.0.2\r\n5.0.0.0\n", "1.0.0.2", false, 0, "1.0.0.2"},
        {"first 63 characters only", longLine, "1.2.3.1", true, 0, "1.2.3.0"},
        {"not numeric minimum", "-1.0.0.0", "abc", true, 0, "-1.0.0.0"},
    };
    TempDir install;
    TestLauncherContext::Get().SettleFolders(install.Path());
    std::filesystem::create_directories(TestLauncherContext::Get().GetClientPath());
    const std::string path = TestLauncherContext::Get().GetClientPath() + "/game_client_version.txt";
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        if (c.file) {
            std::ofstream(path, std::ios::binary) << *c.file;
        }
        // The map, installed version and flag persist between calls, so leaving them would let one
        // case's result leak into the next.
        g_mapRemoteConfig.clear();
        if (c.minimum) {
            g_mapRemoteConfig["ClientMiniUpdateVersion"] = *c.minimum;
        }
        g_localClientVersion = LocalClientVersion();
        g_noLocalVersion = 0;

        EXPECT_EQ(RunVersionCheck(), c.updateNeeded) << c.name;
        EXPECT_EQ(CGameRemoteConfig::GetInstance()->IsNoLocalVersion(), c.noLocalVersion) << c.name;
        EXPECT_EQ(Text(g_localClientVersion), c.installed) << c.name;
    }
}

// Two checks, the first with no file and the second with "1.5". Each logs its entry, the version
// file path and the 2.0 minimum, while the file's 1.5 appears once.
TEST(ClientVersion, CheckLogsThePathAndBothVersions) {
    TempDir install;
    TestLauncherContext::Get().SettleFolders(install.Path());
    g_mapRemoteConfig["ClientMiniUpdateVersion"] = "2.0";
    EXPECT_TRUE(RunVersionCheck());
    std::filesystem::create_directories(TestLauncherContext::Get().GetClientPath());
    std::ofstream(TestLauncherContext::Get().GetClientPath() + "/game_client_version.txt") << "1.5";
    EXPECT_TRUE(RunVersionCheck());

    const std::string log = CloseAndReadLog();
    EXPECT_EQ(CountOf(log, "[INFO][CGameRemoteConfig::InitRemoteConfig::"), 2u) << log;
    EXPECT_EQ(CountOf(log, "] " + install.Path() + "/client/game_client_version.txt\n"), 2u) << log;
    EXPECT_EQ(CountOf(log, "] local_client_version:2.0\n"), 2u) << log;
    EXPECT_EQ(CountOf(log, "] local_client_version:1.5\n"), 1u) << log;
}

// Only a regular file records an installed game: anything else of that name counts as no
// version, and a pipe with a version waiting in it is not read.
TEST(ClientVersion, OnlyARegularFileHoldsAnInstalledVersion) {
    enum Kind { FOLDER, FOLDER_LINK, PIPE, FILE_LINK };
    struct Case {
        const char* name;
        Kind kind;
        int noLocalVersion;
        std::string installed;
    };
    const std::vector<Case> cases = {
        {"folder", FOLDER, 1, "0.0.0.0"},
        {"link to a folder", FOLDER_LINK, 1, "0.0.0.0"},
        {"pipe with a version in it", PIPE, 1, "0.0.0.0"},
        {"link to a version file", FILE_LINK, 0, "9.9.9.9"},
    };
    TempDir install;
    TestLauncherContext::Get().SettleFolders(install.Path());
    std::filesystem::create_directories(TestLauncherContext::Get().GetClientPath());
    const std::string path = TestLauncherContext::Get().GetClientPath() + "/game_client_version.txt";
    const std::string elsewhere = install.Path() + "/elsewhere";
    for (const Case& c : cases) {
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(elsewhere);
        // Declared inside the loop so the pipe's write end closes when each case ends.
        platform::FileDescriptor pipeEnd;
        switch (c.kind) {
        case FOLDER:
            std::filesystem::create_directories(path + "/9.9.9.9");
            break;
        case FOLDER_LINK:
            std::filesystem::create_directories(elsewhere);
            std::filesystem::create_directory_symlink(elsewhere, path);
            break;
        case PIPE:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            // Held open for writing, so opening it would not wait; the version waits unread.
            pipeEnd = platform::FileDescriptor(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            ASSERT_TRUE(pipeEnd.WriteAll("9.9.9.9\n", 8));
            break;
        case FILE_LINK:
            std::ofstream(elsewhere) << "9.9.9.9";
            std::filesystem::create_symlink(elsewhere, path);
            break;
        }
        g_mapRemoteConfig["ClientMiniUpdateVersion"] = "1.0";
        g_localClientVersion = LocalClientVersion();
        g_noLocalVersion = 0;
        // Reopening the log gives each case its own log to count lines in.
        Logger::GetInstance()->Reopen();

        EXPECT_EQ(RunVersionCheck(), c.noLocalVersion == 1) << c.name;
        EXPECT_EQ(CGameRemoteConfig::GetInstance()->IsNoLocalVersion(), c.noLocalVersion) << c.name;
        EXPECT_EQ(Text(g_localClientVersion), c.installed) << c.name;
        const std::string log = CloseAndReadLog();
        // The minimum is always parsed and logged; a read version file adds a second line, so 1
        // means nothing was read.
        EXPECT_EQ(CountOf(log, "] local_client_version:"), c.noLocalVersion == 1 ? 1u : 2u) << c.name << log;
    }
}

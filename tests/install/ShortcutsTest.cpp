/*
 * Exercises CGameRemoteConfig::CreateShortcuts, which writes four desktop-entry shortcuts: two
 * under the start menu's Apps/pelisand folder, one on the desktop and one in the install folder,
 * the 卸载 ones passing /uninstall. The Shortcuts fixture lists those four paths in creation order.
 * Each test compares files, parsed keys or the filtered log against that list. ShortcutMessages
 * reduces the log to the messages of the Create steps, so a whole sequence can be compared at
 * once. The last two tests call DesktopEntryText directly to check that Exec, Path and Name come
 * back unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

#include "DesktopEntryReader.h"
#include "InstallFixture.h"
#include "support/LogFile.h"
#include "install/CGameRemoteConfig.h"
#include "install/shortcuts/DesktopEntry.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;

namespace {

// The messages of the log lines of the shortcut operations, ERROR ones in brackets.
std::vector<std::string> ShortcutMessages(const std::string& log) {
    std::vector<std::string> messages;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // A line is kept only when its bracketed source tag starts with CGameRemoteConfig::Create,
        // so messages from every Create step pass.
        if (line.find("[CGameRemoteConfig::Create") == std::string::npos) {
            continue;
        }
        // The search for "] " starts at "::Create", which the check above guarantees is present,
        // so earlier brackets such as the level tag are skipped.
        const std::size_t end = line.find("] ", line.find("::Create"));
        // Without "] " after the tag the message is itself bracketed: a line ending in
        // "][CreateLink ret:3 hRes:-2147024893]" yields "[CreateLink ret:3 hRes:-2147024893]",
        // taken from the last "][" plus one.
        messages.push_back(end == std::string::npos ? line.substr(line.rfind("][") + 1)
                                                    : line.substr(end + 2));
    }
    return messages;
}

class Shortcuts : public InstallFixture {
protected:
    struct Expected {
        std::string path;
        std::vector<std::string> arguments;
    };

    // Order matters: tests index the result, where element 2 is the desktop entry, and compare it
    // with the order of the log.
    std::vector<Expected> FourShortcuts() const {
        const std::string startMenu = platform::GetStartMenuFolder() + "/Apps/pelisand";
        return {{startMenu + "/Velkar.desktop", {}},
                {startMenu + "/Velkar-卸载.desktop", {"/uninstall"}},
                {platform::GetDesktopFolder() + "/Velkar.desktop", {}},
                {m_install + "/Velkar-卸载.desktop", {"/uninstall"}}};
    }

    // m_install belongs to the base class, which is built before this initializer runs; every Exec
    // line must start this copy.
    std::string m_copy = m_install + "/Velkar.exe";
};

TEST_F(Shortcuts, FourEntriesStartTheLauncherCopy) {
    // The start menu folder must not exist yet, so CreateShortcuts has to create the whole folder
    // chain itself.
    ASSERT_FALSE(fs::exists(platform::GetStartMenuFolder()));
    CGameRemoteConfig::GetInstance()->CreateShortcuts();

    for (const Expected& shortcut : FourShortcuts()) {
        SCOPED_TRACE(shortcut.path);
        struct stat info {};
        ASSERT_EQ(::stat(shortcut.path.c_str(), &info), 0);
        EXPECT_NE(info.st_mode & S_IXUSR, 0u);
        const auto keys = ReadDesktopEntry(ReadFileBytes(shortcut.path));
        EXPECT_EQ(keys.at("Type"), "Application");
        // Name is the file name without its extension, e.g. "Velkar-卸载" for Velkar-卸载.desktop.
        EXPECT_EQ(keys.at("Name"), fs::path(shortcut.path).stem().string());
        EXPECT_EQ(keys.at("Path"), m_install);
        // The expected command is the launcher copy followed by the shortcut's arguments, e.g.
        // {m_copy, "/uninstall"}, compared with the words SplitExec parses out of Exec.
        std::vector<std::string> command = {m_copy};
        command.insert(command.end(), shortcut.arguments.begin(), shortcut.arguments.end());
        EXPECT_EQ(SplitExec(keys.at("Exec")), command);
    }
}

TEST_F(Shortcuts, EachShortcutLogsItsStepsInOrder) {
    CGameRemoteConfig::GetInstance()->CreateShortcuts();
    std::vector<std::string> expected = {"Begin CreateShortcuts"};
    const std::string startMenu = platform::GetStartMenuFolder() + "/Apps/pelisand";
    for (const auto& [folder, arguments] :
         std::vector<std::pair<std::string, std::string>>{{startMenu, ""},
                                                          {startMenu, "/uninstall"},
                                                          {platform::GetDesktopFolder(), ""},
                                                          {m_install, "/uninstall"}}) {
        // Each shortcut adds six messages: begin, its folder, its argument (empty text when none),
        // the link's begin and end, and the shortcut's end.
        expected.insert(expected.end(), {"Begin CreateShortcut", folder, arguments, "Begin CreateLink",
                                         "End CreateLink", "End CreateShortcut"});
    }
    expected.push_back("End CreateShortcuts");
    EXPECT_EQ(ShortcutMessages(CloseAndReadLog()), expected);
}

TEST_F(Shortcuts, RunningTwiceReplacesTheEntries) {
    CGameRemoteConfig::GetInstance()->CreateShortcuts();
    std::vector<std::string> first;
    for (const Expected& shortcut : FourShortcuts()) {
        first.push_back(ReadFileBytes(shortcut.path));
        // Overwriting every entry with another Exec shows that a second run rewrites existing
        // files instead of skipping them.
        WriteFileBytes(shortcut.path, "[Desktop Entry]\nExec=/somewhere/else\n");
    }
    CGameRemoteConfig::GetInstance()->CreateShortcuts();
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(ReadFileBytes(FourShortcuts()[i].path), first[i]);
    }
}

// The desktop "folder" is a file here: that one entry fails, logged, and the rest are made.
TEST_F(Shortcuts, AnEntryThatCannotBeWrittenIsLoggedAndTheOthersAreMade) {
    // Only the desktop's parent is created, and a regular file then takes the desktop folder's own
    // path.
    fs::create_directories(fs::path(platform::GetDesktopFolder()).parent_path());
    WriteFileBytes(platform::GetDesktopFolder(), "not a folder");
    CGameRemoteConfig::GetInstance()->CreateShortcuts();

    const std::vector<Expected> shortcuts = FourShortcuts();
    // Entry 2, the desktop one, is the only one not checked.
    EXPECT_TRUE(fs::exists(shortcuts[0].path));
    EXPECT_TRUE(fs::exists(shortcuts[1].path));
    EXPECT_TRUE(fs::exists(shortcuts[3].path));
    const std::vector<std::string> messages = ShortcutMessages(CloseAndReadLog());
    // The failing entry still logs six messages, so the total stays 1 + 24 + 1 = 26.
    ASSERT_EQ(messages.size(), 1u + 6 * 4 + 1);
    // ENOTDIR stands as ERROR_PATH_NOT_FOUND (3), and its HRESULT 0x80070003.
    EXPECT_EQ(messages[13 + 4], "[CreateLink ret:3 hRes:-2147024893]");
    EXPECT_EQ(messages[13 + 5], "End CreateShortcut");
}

TEST(DesktopEntry, ExecKeepsAnyPathAndArgumentIntact) {
    // The cases carry spaces, quotes, backslashes, dollar signs, backticks, percent signs, shell
    // operators, newlines, tabs and non-ASCII text, each of which must come back as one unchanged
    // word.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/vk-pelisand/Velkar.exe", ""},
        {"/opt/vk-pelisand/Velkar.exe", "/uninstall"},
        {"/home/a b/Program Files/Velkar.exe", "/uninstall"},
        {"/home/q\"uote/it's/Velkar.exe", "arg with \"quotes\""},
        {"/back\\slash/$HOME/`cmd`/Velkar.exe", "\\$`\""},
        {"/per%cent/%f/Velkar.exe", "100%"},
        {"/semi;colon&amp|pipe>(x)*?#~/Velkar.exe", "a=b"},
        {"/new\nline/tab\there/Velkar.exe", "line\nbreak"},
        {"/名字/卸载.exe", "/卸载"},
    };
    for (const auto& [target, argument] : cases) {
        SCOPED_TRACE(target + " " + argument);
        const auto keys = ReadDesktopEntry(DesktopEntryText("Velkar", target, argument));
        std::vector<std::string> command = {target};
        // An empty argument must add no word at all, not an empty one.
        if (!argument.empty()) {
            command.push_back(argument);
        }
        EXPECT_EQ(SplitExec(keys.at("Exec")), command);
        // Path is everything before the last slash, e.g. "/opt/vk-pelisand" for
        // "/opt/vk-pelisand/Velkar.exe".
        EXPECT_EQ(keys.at("Path"), target.substr(0, target.rfind('/')));
    }
}

TEST(DesktopEntry, NamesWithEscapesSurvive) {
    // A backslash, a tab and non-ASCII text must all pass unchanged through DesktopEntryText and
    // ReadDesktopEntry.
    const std::string name = "Velkar\\-卸载\tx";
    EXPECT_EQ(ReadDesktopEntry(DesktopEntryText(name, "/x/Velkar.exe", "")).at("Name"), name);
}

}  // namespace

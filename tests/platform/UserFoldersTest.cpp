/*
 * Tests that user folders fall back to the home directory from the password database when HOME and
 * the XDG base variables are absent. The fixture saves and unsets those variables, records the
 * passwd entry's home, and puts back only the variables that had values. The tests then expect
 * HomeFolder, the XDG base folders, the start menu, the desktop and the default user hive path all
 * to lie below that home.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/UserFolders.h"

namespace {

// Unsets HOME and the XDG base variables for one test and puts them back after it.
class NoHomeVariables : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            const char* value = std::getenv(name);
            // Unset variables are saved as nullopt, so TearDown does not set them.
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        const passwd* user = ::getpwuid(::getuid());
        ASSERT_NE(user, nullptr) << "the test user has no password database entry";
        // The expected home when HOME is unset or relative.
        m_home = user->pw_dir;
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            }
        }
    }

    std::string m_home;

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace

TEST_F(NoHomeVariables, TheHomeComesFromThePasswordDatabase) {
    EXPECT_EQ(platform::HomeFolder(), m_home);
    ::setenv("HOME", "relative/home", 1);
    EXPECT_EQ(platform::HomeFolder(), m_home) << "a relative HOME is not a home";
    ::setenv("HOME", "/srv/elsewhere", 1);
    // An absolute HOME is used as given.
    EXPECT_EQ(platform::HomeFolder(), "/srv/elsewhere");
}

TEST_F(NoHomeVariables, EveryUserFolderLiesBelowThatHome) {
    EXPECT_EQ(platform::XdgBaseFolder("XDG_STATE_HOME", "/.local/state"), m_home + "/.local/state");
    EXPECT_EQ(platform::GetStartMenuFolder(), m_home + "/.local/share/applications");
    EXPECT_EQ(platform::GetDesktopFolder(), m_home + "/Desktop");

    const std::string testHives[] = {platform::RegistryHivePath(platform::HKEY_CURRENT_USER),
                                     platform::RegistryHivePath(platform::HKEY_LOCAL_MACHINE)};
    // Empty paths select the default hive location under the home.
    platform::SetRegistryHivePaths("", "");
    EXPECT_EQ(platform::RegistryHivePath(platform::HKEY_CURRENT_USER),
              m_home + "/.local/share/velkar/registry/HKCU.sqlite");
    platform::SetRegistryHivePaths(testHives[0], testHives[1]);

    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    // An absolute XDG_DATA_HOME overrides the home-based default.
    EXPECT_EQ(platform::GetStartMenuFolder(), "/srv/data/applications");
}

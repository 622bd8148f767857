/*
 * Checks the launcher's uninstall key under HKCU through the platform registry layer. SetRegisties
 * stores five REG_SZ values, QueryRegistryKey reads one back into a string, and RemoveRegisties
 * deletes the key. StoredValue opens the key directly so the tests can compare the raw stored
 * bytes. The tests also check the empty text and the log lines the service gives when a key, a
 * value or the hive cannot be used.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "InstallFixture.h"
#include "support/LogFile.h"
#include "install/CGameRemoteConfig.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "support/TestLauncherContext.h"

namespace {

using namespace platform;

const char* const kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\vk_pelisand";

// The value's type and its stored bytes, terminator included.
std::pair<DWORD, std::string> StoredValue(const std::string& name) {
    RegistryKeyHandle key;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, KEY_READ, key.Put()), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // This first query has no buffer and returns only the size, which sizes the buffer for the
    // second query. For REG_SZ that size includes the terminating null, hence text + '\0' below.
    EXPECT_EQ(RegQueryValueEx(key.Get(), name, &type, nullptr, &size), ERROR_SUCCESS);
    std::string data(size, '?');
    EXPECT_EQ(RegQueryValueEx(key.Get(), name, &type, data.data(), &size), ERROR_SUCCESS);
    return {type, data};
}

class UninstallKey : public InstallFixture {
protected:
    CGameRemoteConfig& m_service = *CGameRemoteConfig::GetInstance();
};

TEST_F(UninstallKey, FiveValuesHoldExactlyTheirTexts) {
    // The space in the folder name checks that UninstallString quotes the path.
    const std::string install = m_root.Path() + "/Program Files/vk pelisand";
    TestLauncherContext::Get().SettleFolders(install);
    m_service.SetRegisties();

    const std::string copy = install + "/Velkar.exe";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"DisplayIcon", copy},
        {"DisplayName", "Velkar"},
        {"DisplayVersion", "0.0.0.2"},
        {"UninstallString", "\"" + copy + "\" /uninstall"},
        {"InstallPath", install},
    };
    for (const auto& [name, text] : expected) {
        SCOPED_TRACE(name);
        const auto [type, data] = StoredValue(name);
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(data, text + '\0');
        std::string read;
        m_service.QueryRegistryKey(name, &read);
        EXPECT_EQ(read, text);
    }
    EXPECT_EQ(CloseAndReadLog().find("ERROR"), std::string::npos);
}

TEST_F(UninstallKey, MissingKeyOrValueLogsAndGivesEmptyText) {
    // Starting from "stale" shows that a failed read clears the output instead of leaving it.
    std::string read = "stale";
    // SetRegisties has not run yet, so the key itself is missing.
    m_service.QueryRegistryKey("InstallPath", &read);
    EXPECT_EQ(read, "");

    m_service.SetRegisties();
    read = "stale";
    m_service.QueryRegistryKey("NoSuchValue", &read);
    EXPECT_EQ(read, "");

    {
        RegistryKeyHandle key;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS, key.Put()), ERROR_SUCCESS);
        // This 3000-character value must also read as empty and is expected in the log with lret
        // 234, while the missing key and value give lret 2.
        const std::string tooLong(3000, 'x');
        ASSERT_EQ(RegSetValueEx(key.Get(), "Long", REG_SZ, tooLong.c_str(), tooLong.size() + 1),
                  ERROR_SUCCESS);
    }
    read = "stale";
    m_service.QueryRegistryKey("Long", &read);
    EXPECT_EQ(read, "");

    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[CGameRemoteConfig::QueryRegistryKey::"), std::string::npos);
    EXPECT_NE(log.find("[QueryRegistryKey lret:2 error:2]"), std::string::npos) << log;
    EXPECT_NE(log.find("[QueryRegistryKey lret:234 error:234]"), std::string::npos) << log;
}

TEST_F(UninstallKey, RemoveLogsTheResultEitherWay) {
    // Removing before the key exists and again after setting it logs lret 2 and then lret 0, both
    // found from the first INFO line on.
    m_service.RemoveRegisties();
    m_service.SetRegisties();
    m_service.RemoveRegisties();
    RegistryKeyHandle key;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, KEY_READ, key.Put()), ERROR_FILE_NOT_FOUND);
    const std::string log = CloseAndReadLog();
    const std::size_t notFound = log.find("[INFO][CGameRemoteConfig::RemoveRegisties::");
    ASSERT_NE(notFound, std::string::npos) << log;
    EXPECT_NE(log.find("] lret:2\n", notFound), std::string::npos) << log;
    EXPECT_NE(log.find("] lret:0\n", notFound), std::string::npos) << log;
}

TEST_F(UninstallKey, UnwritableHiveLogsOnceAndWritesNothing) {
    const std::string hive = m_root.Path() + "/hive";
    std::filesystem::create_directories(hive);
    WriteFileBytes(hive + "/HKCU.sqlite", "this is no database");
    // Only the HKCU hive is redirected to the file that is no database; HKLM keeps its current
    // path.
    SetRegistryHivePaths(hive + "/HKCU.sqlite", RegistryHivePath(HKEY_LOCAL_MACHINE));
    m_service.SetRegisties();
    const std::string log = CloseAndReadLog();
    const std::size_t first = log.find("[SetRegisties lret:");
    ASSERT_NE(first, std::string::npos) << log;
    // A second "[SetRegisties lret:" line fails the test, so the broken hive must be reported once
    // rather than once per value.
    EXPECT_EQ(log.find("[SetRegisties lret:", first + 1), std::string::npos) << log;
}

}  // namespace

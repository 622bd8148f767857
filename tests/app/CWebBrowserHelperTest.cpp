/*
 * Tests the browser helper against the registry layer. It checks which major version is read from
 * the version values, the emulation value that follows, and that the value is written under this
 * program's name in both the machine and user roots. It also checks which root name selects the
 * machine, what is logged when the key is missing or the machine root refuses, and that no hive
 * database stays open.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/CWebApp.h"
#include "app/CWebBrowserHelper.h"
#include "foundation/Logger.h"
#include "foundation/SystemInfo.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "support/ChildProcess.h"
#include "support/CountOf.h"
#include "support/LogFile.h"
#include "support/TestLauncherContext.h"
#include "testkit/TempDir.h"

using namespace platform;

namespace {

// The paths this machine's word size selects; the launcher must use the same choice.
std::string BrowserKey() {
    return SystemInfo::GetInstance().IsWow64()
               ? "SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer"
               : "SOFTWARE\\Microsoft\\Internet Explorer";
}

std::string FeatureKey() {
    return std::string(SystemInfo::GetInstance().IsWow64() ? "Software\\Wow6432Node\\"
                                                           : "Software\\") +
           "Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
}

void SetVersionValue(const std::string& name, const std::string& bytes) {
    RegistryKeyHandle key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, BrowserKey(), KEY_ALL_ACCESS, key.Put(), nullptr),
              ERROR_SUCCESS);
    // The bytes are stored exactly as given, with no terminator added, so each case decides
    // whether a terminating zero is present.
    ASSERT_EQ(RegSetValueEx(key.Get(), name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}

// The emulation value for this program under a root, or -(result) when it cannot be read.
long long EmulationValue(HKEY root) {
    RegistryKeyHandle key;
    LONG result = RegOpenKeyEx(root, FeatureKey(), KEY_QUERY_VALUE, key.Put());
    if (result != ERROR_SUCCESS) {
        // Registry error codes are negated so they cannot be mistaken for a value read; -1 marks a
        // value of the wrong type or size.
        return -result;
    }
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    // The value name is the context's program name followed by ".exe".
    result = RegQueryValueEx(key.Get(), std::string(theApp.GetAppName()) + ".exe", &type, &value, &size);
    if (result != ERROR_SUCCESS) {
        return -result;
    }
    return type == REG_DWORD && size == 4 ? value : -1;
}

}  // namespace

TEST(CWebBrowserHelper, TheNewestMajorVersionChoosesTheValue) {
    struct Case {
        std::map<std::string, std::string> values;  // with their terminating zero where given
        int version;
        std::uint32_t emulation;
    };
    const std::string z(1, '\0');
    // The highest version across the names wins: svcVersion 11 beats Version 9. Parsing skips
    // leading blanks, takes a sign and the leading digits, and clamps a too-large number to the
    // int maximum. By the table, 10 and above give version times 1000 plus 1, for example 11 gives
    // 11001, 9 gives 9999 and 8 gives 8888, while 7 or no version at all gives 7000.
    const std::vector<Case> cases = {
        {{{"svcVersion", "11.0.9600.18860" + z}, {"Version", "9.11.9600.18860" + z}}, 11, 11001},
        {{{"Version", "9.11.9600.18860" + z}}, 9, 9999},
        {{{"Version", "8.0.6001.18702" + z}}, 8, 8888},
        {{{"W2kVersion", "10" + z}}, 10, 10001},
        {{{"svcVersion", ".11.0" + z}, {"Version", "7.0.5730" + z}}, 7, 7000},
        {{{"svcUpdateVersion", " \t12abc.1" + z}}, 12, 12001},
        {{{"svcVersion", "-9.5" + z}, {"Version", "+9" + z}}, 9, 9999},
        // The text ends at its first zero, whatever the stored size says.
        {{{"Version", std::string{'9', '\0', '1', '1'}}}, 9, 9999},
        // Beyond the buffer: that name fails, the others still count.
        {{{"svcVersion", std::string(3000, '1')}, {"Version", "8.0" + z}}, 8, 8888},
        {{{"svcVersion", "99999999999" + z}}, 2147483647, 2147483647u * 1000u + 1u},
        {{}, 0, 7000},
    };
    for (const Case& c : cases) {
        // The key is deleted before each case so that values left by the previous case cannot
        // count.
        RegDeleteKey(HKEY_LOCAL_MACHINE, BrowserKey());
        for (const auto& [name, bytes] : c.values) {
            SetVersionValue(name, bytes);
        }
        // The streamed size and version only label a failing case.
        EXPECT_EQ(CWebBrowserHelper::GetBrowserVersion(), c.version) << c.values.size();
        EXPECT_EQ(CWebBrowserHelper::GetEmulationValue(), c.emulation) << c.version;
    }
}

TEST(CWebBrowserHelper, WritesTheSameValueForThisProgramInBothRoots) {
    // The 16 bytes are the 15-character text plus its terminating zero.
    SetVersionValue("svcVersion", std::string("11.0.9600.18860", 16));
    // An old value is overwritten on every start.
    CWebBrowserHelper::FixBrowserVersion_Internal("HKEY_CURRENT_USER",
                                                  std::string(theApp.GetAppName()) + ".exe", 1);
    CWebBrowserHelper::GetInstance()->FixBrowserVersion();
    EXPECT_EQ(EmulationValue(HKEY_LOCAL_MACHINE), 11001);
    EXPECT_EQ(EmulationValue(HKEY_CURRENT_USER), 11001);
    EXPECT_EQ(CWebBrowserHelper::GetExeName(), theApp.GetAppName());
    // No SetRegisties error was logged, so both writes succeeded.
    EXPECT_EQ(CloseAndReadLog().find("SetRegisties"), std::string::npos);
}

// A launcher run as Launcher2 names the value after that program, as the log and the
// crash dumps are named.
TEST(CWebBrowserHelper, TheValueIsNamedAfterTheRunningProgram) {
    // The 10 bytes are "9.11.9600" and its terminating zero.
    SetVersionValue("Version", std::string("9.11.9600", 10));
    TestLauncherContext::Get().NameProgram("Launcher2");
    SetLauncherContext(&TestLauncherContext::Get());
    // The name comes from the launcher context just set, so the value is written as Launcher2.exe
    // in both roots.
    CWebBrowserHelper::FixBrowserVersion();
    EXPECT_EQ(CWebBrowserHelper::GetExeName(), "Launcher2");
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        RegistryKeyHandle key;
        ASSERT_EQ(RegOpenKeyEx(root, FeatureKey(), KEY_QUERY_VALUE, key.Put()), ERROR_SUCCESS);
        DWORD value = 0;
        DWORD size = sizeof(value);
        EXPECT_EQ(RegQueryValueEx(key.Get(), "Launcher2.exe", nullptr, &value, &size), ERROR_SUCCESS);
        EXPECT_EQ(value, 9999u);
    }
}

// The step's registry calls share one database per hive, closed again when it ends.
TEST(CWebBrowserHelper, TheStepLeavesNoHiveDatabaseOpen) {
    SetVersionValue("Version", std::string("9.11.9600", 10));
    CWebBrowserHelper::FixBrowserVersion();
    EXPECT_EQ(EmulationValue(HKEY_LOCAL_MACHINE), 9999);
    EXPECT_EQ(EmulationValue(HKEY_CURRENT_USER), 9999);
    // Every open descriptor of this process is resolved to its target, and none may be a hive's
    // database file.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        EXPECT_NE(target, RegistryHivePath(HKEY_LOCAL_MACHINE));
        EXPECT_NE(target, RegistryHivePath(HKEY_CURRENT_USER));
    }
}

TEST(CWebBrowserHelper, OnlyTheExactMachineRootNameMeansTheMachine) {
    const std::vector<std::pair<std::string, HKEY>> cases = {
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"hkey_local_machine", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE ", HKEY_CURRENT_USER},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    };
    // The value rises each round, so a case cannot pass on the value the previous round left.
    std::uint32_t value = 1000;
    for (const auto& [name, root] : cases) {
        ++value;
        // Both roots are set to 7000 first, so the root the name did not select must still read
        // 7000 afterwards.
        CWebBrowserHelper::FixBrowserVersionForAllRoots(theApp.GetAppName(), 7000);
        CWebBrowserHelper::FixBrowserVersion_Internal(
            name, std::string(theApp.GetAppName()) + ".exe", value);
        EXPECT_EQ(EmulationValue(root), value) << name;
        EXPECT_EQ(
            EmulationValue(root == HKEY_LOCAL_MACHINE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE),
            7000)
            << name;
    }
}

TEST(CWebBrowserHelper, NoBrowserKeyLogsEachNameAndWrites7000) {
    CWebBrowserHelper::FixBrowserVersion();
    EXPECT_EQ(EmulationValue(HKEY_LOCAL_MACHINE), 7000);
    EXPECT_EQ(EmulationValue(HKEY_CURRENT_USER), 7000);
    const std::string log = CloseAndReadLog();
    // Four errors are expected, one for each version name the helper reads, each logged with lret
    // and error 2.
    EXPECT_EQ(CountOf(log, "[ERROR][CWebBrowserHelper::GetBrowserVersion::"), 4u) << log;
    EXPECT_EQ(CountOf(log, "][QueryRegistryKey lret:2 error:2]\n"), 4u) << log;
}

// A launcher without root rights: the machine root refuses, the user root still gets
// the value.
TEST(CWebBrowserHelper, RefusedMachineWriteStillWritesTheUserValue) {
    TempDir machine("velkar-hklm");
    TempDir user("velkar-user");
    // Mode 0755 on the machine folder lets an unprivileged child read it but not create the
    // machine hive in it.
    ASSERT_EQ(chmod(machine.Path().c_str(), 0755), 0);
    // The user folder is handed to the unprivileged user, so the child can create the user hive
    // there.
    GiveToUnprivileged(user.Path());
    SetRegistryHivePaths(user.Path() + "/HKCU.sqlite", machine.Path() + "/HKLM.sqlite");
    SetVersionValue("Version", std::string("9.11.9600", 10));
    ::setenv("XDG_STATE_HOME", user.Path().c_str(), 1);
    Logger::GetInstance()->Reopen();
    SystemInfo::GetInstance();

    // The step runs in a child process. The parent checks its exit status and then reads both
    // roots itself.
    const int status = RunInChild(
        [] {
            CWebBrowserHelper::GetInstance()->FixBrowserVersion();
            // The child closes its log so that its lines are in the file before the parent reads
            // it.
            Logger::GetInstance()->Close();
            return 0;
        },
        true);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(EmulationValue(HKEY_CURRENT_USER), 9999);
    // The refused write left nothing to open in the machine root, so the read reports
    // file-not-found.
    EXPECT_EQ(EmulationValue(HKEY_LOCAL_MACHINE), -ERROR_FILE_NOT_FOUND);

    const std::string log = ReadLogFile();
    EXPECT_EQ(CountOf(log, "[ERROR][CWebBrowserHelper::FixBrowserVersion_Internal::"), 1u) << log;
    // Exactly one write error is logged, with code 5, for the refused machine root.
    EXPECT_NE(log.find("][SetRegisties lret:5 error:5]\n"), std::string::npos) << log;
}

/*
 * Tests the registry calls that store each hive in its own database file: exact round trips of
 * text and numbers, case-blind names, not-found answers, buffer sizing, per-handle access rights,
 * delete rules, keys relative to open keys, path checks, names that look like SQL, several writing
 * processes, and hive file permissions. SetText stores a REG_SZ including its terminating NUL.
 * GetText returns the stored bytes, or the failing result as text. The last two tests redirect the
 * hives into temporary folders. A child process then shows what a caller that cannot write the
 * machine hive's folder may and may not do.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "support/ChildProcess.h"
#include "testkit/ChildRun.h"
#include "testkit/TempDir.h"

using namespace platform;

namespace {

const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\vk_pelisand";

LONG SetText(HKEY root, const std::string& subKey, const std::string& name,
             const std::string& text) {
    RegistryKeyHandle key;
    LONG result = RegCreateKeyEx(root, subKey, KEY_ALL_ACCESS, key.Put(), nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegSetValueEx(key.Get(), name, REG_SZ, text.c_str(),
                               static_cast<DWORD>(text.size() + 1));
    }
    return result;
}

// The text of a REG_SZ value, or the failing result as "error N".
std::string GetText(HKEY root, const std::string& subKey, const std::string& name) {
    RegistryKeyHandle key;
    LONG result = RegOpenKeyEx(root, subKey, KEY_QUERY_VALUE, key.Put());
    if (result != ERROR_SUCCESS) {
        return "error " + std::to_string(result);
    }
    char buffer[2048] = {};
    // size goes in as the buffer's capacity and comes back as the value's stored length.
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    result = RegQueryValueEx(key.Get(), name, &type, buffer, &size);
    if (result != ERROR_SUCCESS) {
        return "error " + std::to_string(result);
    }
    // Built from the returned size, not from strlen, so embedded or trailing NULs survive.
    return std::string(buffer, size);
}

}  // namespace

TEST(Registry, ValuesReadBackExactlyInBothHives) {
    // Both hives must behave the same, each in its own database.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyEx(root, kUninstallKey, KEY_ALL_ACCESS, &key, &disposition), ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        // Non-ASCII text checks that the bytes, not characters, are stored and returned unchanged.
        const std::string text = "/opt/Program Files/vk-pelisand/卸载";
        ASSERT_EQ(RegSetValueEx(key, "InstallPath", REG_SZ, text.c_str(),
                                static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        const DWORD number = 11001;
        ASSERT_EQ(RegSetValueEx(key, "Velkar.exe", REG_DWORD, &number, sizeof(number)),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

        ASSERT_EQ(RegCreateKeyEx(root, kUninstallKey, KEY_ALL_ACCESS, &key, &disposition), ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
        DWORD type = 0;
        DWORD read = 0;
        DWORD size = sizeof(read);
        ASSERT_EQ(RegQueryValueEx(key, "Velkar.exe", &type, &read, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, REG_DWORD);
        // A DWORD is stored as exactly 4 bytes.
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(read, 11001u);
        RegCloseKey(key);
        EXPECT_EQ(GetText(root, kUninstallKey, "InstallPath"), text + '\0');
    }
}

TEST(Registry, EachHiveIsItsOwnFile) {
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "Software\\Only", "v", "user"), ERROR_SUCCESS);
    // Written only in the user hive, so the machine hive does not have it.
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Only", "v"), "error 2");
    // A write creates the user hive's database file at the path RegistryHivePath reports.
    EXPECT_EQ(access(RegistryHivePath(HKEY_CURRENT_USER).c_str(), F_OK), 0);
}

TEST(Registry, KeyAndValueNamesIgnoreCase) {
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "Software\\Velkar\\Main", "InstallPath", "a"),
              ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "SOFTWARE\\velkar\\MAIN", "INSTALLPATH", "b"),
              ERROR_SUCCESS);
    // The second write replaced the first because key and value names match regardless of case.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "software\\VELKAR\\main", "installpath"),
              std::string("b\0", 2));
    // Both spellings named one key: it has exactly one child chain to delete.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Velkar\\main"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Velkar"), ERROR_SUCCESS);
}

TEST(Registry, MissingThingsAnswerNotFound) {
    HKEY key = nullptr;
    // Before anything was written the hive file does not even exist.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_QUERY_VALUE, &key),
              ERROR_FILE_NOT_FOUND);
    // A failed open leaves the output handle null.
    EXPECT_EQ(key, nullptr);
    // The last error mirrors the returned result.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, kUninstallKey), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(SetText(HKEY_CURRENT_USER, kUninstallKey, "DisplayName", "Velkar"), ERROR_SUCCESS);
    // The key exists but this value does not.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, kUninstallKey, "InstallPath"), "error 2");
    // A subkey of an existing key that was never created.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, kUninstallKey + "\\Sub", "DisplayName"), "error 2");
    // Software\Microsoft exists as an ancestor created for kUninstallKey, but has no values of its
    // own.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Software\\Microsoft", "DisplayName"), "error 2");
}

TEST(Registry, QueryTellsTheSizeAndRefusesSmallBuffers) {
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, kUninstallKey, "DisplayName", "Velkar"), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kUninstallKey, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // A null data pointer asks only for type and size: 6 characters plus NUL gives 7.
    EXPECT_EQ(RegQueryValueEx(key, "DisplayName", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 7u);

    char small[6];
    std::memset(small, 'x', sizeof(small));
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueEx(key, "DisplayName", nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(std::string(small, sizeof(small)), "xxxxxx");

    char exact[7];
    size = sizeof(exact);
    // A buffer of exactly the reported size is enough.
    EXPECT_EQ(RegQueryValueEx(key, "DisplayName", nullptr, exact, &size), ERROR_SUCCESS);
    EXPECT_STREQ(exact, "Velkar");
    // Data without a size pointer is refused, since the call could not know the buffer's length.
    EXPECT_EQ(RegQueryValueEx(key, "DisplayName", nullptr, exact, nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST(Registry, HandlesGrantOnlyTheirAccess) {
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, kUninstallKey, "DisplayName", "Velkar"), ERROR_SUCCESS);
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kUninstallKey, KEY_QUERY_VALUE, &reader), ERROR_SUCCESS);
    const DWORD one = 1;
    // A query-only handle cannot write, even though the key itself is writable.
    EXPECT_EQ(RegSetValueEx(reader, "x", REG_DWORD, &one, 4), ERROR_ACCESS_DENIED);
    RegCloseKey(reader);

    HKEY writer = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kUninstallKey, KEY_SET_VALUE, &writer), ERROR_SUCCESS);
    DWORD size = 0;
    // A set-only handle cannot read.
    EXPECT_EQ(RegQueryValueEx(writer, "DisplayName", nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
    RegCloseKey(writer);
}

TEST(Registry, DeleteTakesLeavesOnlyAndStaleHandlesNoticeIt) {
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "A\\B", "v", "1"), ERROR_SUCCESS);
    HKEY stale = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A\\B", KEY_ALL_ACCESS, &stale), ERROR_SUCCESS);

    // A key with a child cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A\\B"), ERROR_SUCCESS);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "A\\B", "v"), "error 2");
    const DWORD one = 1;
    // A handle opened before the delete reports the deletion instead of writing into a new key.
    EXPECT_EQ(RegSetValueEx(stale, "v", REG_DWORD, &one, 4), ERROR_KEY_DELETED);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(stale, "v", nullptr, nullptr, &size), ERROR_KEY_DELETED);
    RegCloseKey(stale);

    // A key made again under the same name starts without the old values.
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "A\\B", "w", "2"), ERROR_SUCCESS);
    // The old value v is gone; only w exists in the recreated key.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "A\\B", "v"), "error 2");
    // An empty subkey names the hive root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST(Registry, KeysOpenRelativeToAnOpenKey) {
    HKEY parent = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software", KEY_ALL_ACCESS, &parent, nullptr),
              ERROR_SUCCESS);
    // SetText's subkey resolves below the open Software key.
    ASSERT_EQ(SetText(parent, "Velkar\\Main", "v", "x"), ERROR_SUCCESS);
    // The same value is reachable by the full path from the hive root.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Software\\Velkar\\Main", "v"), std::string("x\0", 2));
    // Relative deletion also resolves below the open key.
    EXPECT_EQ(RegDeleteKey(parent, "Velkar\\Main"), ERROR_SUCCESS);
    RegCloseKey(parent);
}

TEST(Registry, MalformedPathsAreRefused) {
    // A leading separator, an empty component, a lone separator and one 256-character component
    // are each refused.
    const std::vector<std::string> paths = {"\\Software", "Software\\\\Velkar", "\\",
                                            std::string(256, 'k')};
    for (const std::string& path : paths) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &key, nullptr),
                  ERROR_INVALID_PARAMETER)
            << path;
        // A refused create leaves the output handle null.
        EXPECT_EQ(key, nullptr);
    }
    HKEY key = nullptr;
    // A single trailing separator is accepted.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velkar\\", KEY_ALL_ACCESS, &key,
                             nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // A null root handle is refused as an invalid handle, not treated as a missing key.
    EXPECT_EQ(RegOpenKeyEx(nullptr, "Software", KEY_READ, &key), ERROR_INVALID_HANDLE);
}

TEST(Registry, NamesAreDataNotSql) {
    const std::string name = "x'); DROP TABLE keys; --";
    // The same text serves as key path component, value name and data, and must round-trip as
    // plain data.
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "Software\\" + name, name, name), ERROR_SUCCESS);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Software\\" + name, name), name + '\0');
}

// Four children each write 40 distinct values into one key, 160 in all. The parent then checks
// that every one survived.
TEST(Registry, SeveralProcessesWriteOneHiveAtOnce) {
    constexpr int kProcesses = 4;
    constexpr int kWrites = 40;
    std::vector<std::unique_ptr<ChildRun>> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(std::make_unique<ChildRun>([p] {
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                // Every process writes into the same key, so the writers truly contend.
                failures += SetText(HKEY_CURRENT_USER, "Software\\Shared",
                                    "p" + std::to_string(p) + "-" + std::to_string(i),
                                    std::to_string(i)) != ERROR_SUCCESS;
            }
            // Any failed write makes the child exit 1.
            return failures == 0 ? 0 : 1;
        }));
    }
    for (const auto& child : children) {
        // Each child gets up to two minutes before the wait gives up.
        EXPECT_EQ(child->Wait(std::chrono::minutes(2)), 0);
    }
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kWrites; ++i) {
            EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Software\\Shared",
                              "p" + std::to_string(p) + "-" + std::to_string(i)),
                      std::to_string(i) + '\0');
        }
    }
}

// What a launcher without root rights meets: it may read the machine hive but not write
// it, while its own hive stays writable.
TEST(Registry, MachineHiveRefusesWritesWithoutRoot) {
    TempDir machineRoot("velkar-hklm");
    TempDir userRoot("velkar-hkcu");
    ASSERT_EQ(chmod(machineRoot.Path().c_str(), 0755), 0);
    GiveToUnprivileged(userRoot.Path());
    // After the user folder is handed over, 0700 keeps it to its new owner.
    ASSERT_EQ(chmod(userRoot.Path().c_str(), 0700), 0);
    const std::string machineHive = machineRoot.Path() + "/registry/HKLM.sqlite";
    SetRegistryHivePaths(userRoot.Path() + "/registry/HKCU.sqlite", machineHive);
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", "svcVersion",
                      "11.0.1"),
              ERROR_SUCCESS);

    const int status = RunInChild(
        [] {
            int failures = 0;
            HKEY key = nullptr;
            // Creating a new key in the machine hive is refused, with the last error set to match.
            failures += RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New", KEY_ALL_ACCESS, &key,
                                       nullptr) != ERROR_ACCESS_DENIED;
            failures += GetLastError() != static_cast<DWORD>(ERROR_ACCESS_DENIED);
            // Opening an existing key is refused too when write access is asked for.
            failures += RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer",
                                     KEY_ALL_ACCESS, &key) != ERROR_ACCESS_DENIED;
            failures += RegDeleteKey(HKEY_LOCAL_MACHINE,
                                     "SOFTWARE\\Microsoft\\Internet Explorer") !=
                        ERROR_ACCESS_DENIED;
            // Reading still works, returning the parent's value with its NUL.
            failures += GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer",
                                "svcVersion") != std::string("11.0.1") + '\0';
            // A missing key still answers not-found, not access denied.
            failures += GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", "v") != "error 2";
            // The child's own hive stays writable.
            failures += SetText(HKEY_CURRENT_USER, "Software\\Mine", "v", "ok") != ERROR_SUCCESS;
            return failures;
        },
        true);
    EXPECT_EQ(status, 0);
    // The refused create left no key behind.
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\New", "v"), "error 2");
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Software\\Mine", "v"), std::string("ok\0", 3));
}

// A machine hive that was never created cannot be created without root either.
TEST(Registry, MissingMachineHiveIsNotCreatedWithoutRoot) {
    TempDir machineRoot("velkar-hklm");
    ASSERT_EQ(chmod(machineRoot.Path().c_str(), 0755), 0);
    const std::string machineHive = machineRoot.Path() + "/registry/HKLM.sqlite";
    // The user hive keeps its current path; only the machine hive moves to a file that does not
    // exist.
    SetRegistryHivePaths(RegistryHivePath(HKEY_CURRENT_USER), machineHive);
    const int status = RunInChild(
        [] {
            HKEY key = nullptr;
            const LONG created = RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New",
                                                KEY_ALL_ACCESS, &key, nullptr);
            const LONG opened =
                RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\New", KEY_QUERY_VALUE, &key);
            // Create is refused for lack of rights; open finds no hive, so it reports not-found.
            return (created == ERROR_ACCESS_DENIED && opened == ERROR_FILE_NOT_FOUND) ? 0 : 1;
        },
        true);
    EXPECT_EQ(status, 0);
    // Neither call created the machine hive file.
    EXPECT_NE(access(machineHive.c_str(), F_OK), 0);
}

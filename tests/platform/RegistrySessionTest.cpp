/*
 * Tests RegistrySession, a scope object that keeps each hive's database file open across registry
 * calls. Outside any session a call closes the database again. Inside one, every call shares a
 * single descriptor per hive until the outermost session ends, and nested sessions reuse it. Each
 * call still commits on its own, so another process sees it at once and can write between two
 * calls of a session. SetNumber and GetNumber write and read one DWORD under a fixed key.
 * OpenCount counts this process's descriptors whose /proc link target equals the hive file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "platform/RegistrySession.h"
#include "support/ChildProcess.h"
#include "testkit/TempDir.h"

using namespace platform;

namespace {

const std::string kFeatureControlKey = "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl";

// The value is written only when the key could be created or opened; otherwise that failing result
// is returned.
LONG SetNumber(HKEY root, const std::string& name, DWORD number) {
    RegistryKeyHandle key;
    LONG result = RegCreateKeyEx(root, kFeatureControlKey, KEY_ALL_ACCESS, key.Put(), nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegSetValueEx(key.Get(), name, REG_DWORD, &number, sizeof(number));
    }
    return result;
}

// Matches what GetNumber returns when the key or value is absent, so tests can compare against it
// directly.
constexpr long long kMissing = -static_cast<long long>(ERROR_FILE_NOT_FOUND);

// The number, or -(result) when it cannot be read.
long long GetNumber(HKEY root, const std::string& name) {
    RegistryKeyHandle key;
    LONG result = RegOpenKeyEx(root, kFeatureControlKey, KEY_QUERY_VALUE, key.Put());
    if (result != ERROR_SUCCESS) {
        // Errors are negated so they cannot be confused with a stored DWORD, which is never
        // negative in a long long.
        return -result;
    }
    DWORD number = 0;
    DWORD size = sizeof(number);
    result = RegQueryValueEx(key.Get(), name, nullptr, &number, &size);
    if (result != ERROR_SUCCESS) {
        return -result;
    }
    return number;
}

// How many descriptors of this process have the hive's database file open.
int OpenCount(HKEY root) {
    const std::filesystem::path hive = RegistryHivePath(root);
    int count = 0;
    // A descriptor that cannot be read, such as one closed while iterating, makes read_symlink
    // give an empty path through ec instead of throwing, and that never equals the hive.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) == hive) {
            ++count;
        }
    }
    return count;
}

}  // namespace

TEST(RegistrySession, EachHiveIsOpenedOnceForAllCallsUntilTheSessionEnds) {
    ASSERT_EQ(SetNumber(HKEY_LOCAL_MACHINE, "svcVersion", 11), ERROR_SUCCESS);
    EXPECT_EQ(OpenCount(HKEY_LOCAL_MACHINE), 0) << "a call alone closes its database";
    {
        const RegistrySession session;
        for (DWORD round = 1; round <= 3; ++round) {
            EXPECT_EQ(GetNumber(HKEY_LOCAL_MACHINE, "svcVersion"), 11);
            EXPECT_EQ(GetNumber(HKEY_CURRENT_USER, "Velkar.exe"),
                      round == 1 ? kMissing : round - 1);
            ASSERT_EQ(SetNumber(HKEY_LOCAL_MACHINE, "Velkar.exe", round), ERROR_SUCCESS);
            ASSERT_EQ(SetNumber(HKEY_CURRENT_USER, "Velkar.exe", round), ERROR_SUCCESS);
            // Several calls in this round still leave exactly one descriptor per hive.
            EXPECT_EQ(OpenCount(HKEY_LOCAL_MACHINE), 1);
            EXPECT_EQ(OpenCount(HKEY_CURRENT_USER), 1);
        }
        {
            const RegistrySession inner;
            EXPECT_EQ(GetNumber(HKEY_CURRENT_USER, "Velkar.exe"), 3);
        }
        // Ending the inner session must not close what the outer one holds.
        EXPECT_EQ(OpenCount(HKEY_CURRENT_USER), 1) << "the outer session still keeps it";
    }
    // With the outermost session gone, both hives are closed, yet the writes of round 3 remain
    // readable.
    EXPECT_EQ(OpenCount(HKEY_LOCAL_MACHINE), 0);
    EXPECT_EQ(OpenCount(HKEY_CURRENT_USER), 0);
    EXPECT_EQ(GetNumber(HKEY_LOCAL_MACHINE, "Velkar.exe"), 3);
    EXPECT_EQ(GetNumber(HKEY_CURRENT_USER, "Velkar.exe"), 3);
}

// Another launcher process must see each call whole as it ends and may write between
// two calls of a session, which then sees that write.
TEST(RegistrySession, EveryCallStaysItsOwnTransaction) {
    // written tells the main thread the session's first write is done; changed tells the session
    // thread the child's write is done.
    std::promise<void> written;
    std::promise<void> changed;
    // The session lives on a thread of its own: the child forked below from this thread
    // starts without it, as another launcher would.
    std::thread launcher([&] {
        const RegistrySession session;
        EXPECT_EQ(SetNumber(HKEY_CURRENT_USER, "Velkar.exe", 7000), ERROR_SUCCESS);
        written.set_value();
        // Blocks between two calls of one session so the child can read and write in that gap.
        changed.get_future().wait();
        EXPECT_EQ(GetNumber(HKEY_CURRENT_USER, "Velkar.exe"), 11001);
        EXPECT_EQ(OpenCount(HKEY_CURRENT_USER), 1);
    });
    written.get_future().wait();
    // The child exits 1 if it did not see 7000 and 2 if its own write failed.
    const int status = RunInChild([] {
        if (GetNumber(HKEY_CURRENT_USER, "Velkar.exe") != 7000) {
            return 1;
        }
        return SetNumber(HKEY_CURRENT_USER, "Velkar.exe", 11001) == ERROR_SUCCESS ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    // Only after the child has finished may the session read again.
    changed.set_value();
    launcher.join();
}

// A launcher without root rights reads the machine hive in its session and is still
// refused a write there, while its own hive takes the value.
TEST(RegistrySession, AMachineHiveThisProcessMayNotWriteStillRefusesWrites) {
    TempDir machineRoot("velkar-hklm");
    TempDir userRoot("velkar-hkcu");
    // 0755 lets the unprivileged child read the machine hive's folder but not create files in it.
    ASSERT_EQ(chmod(machineRoot.Path().c_str(), 0755), 0);
    GiveToUnprivileged(userRoot.Path());
    SetRegistryHivePaths(userRoot.Path() + "/HKCU.sqlite", machineRoot.Path() + "/HKLM.sqlite");
    // Written in the parent so the machine hive exists before the child tries it.
    ASSERT_EQ(SetNumber(HKEY_LOCAL_MACHINE, "svcVersion", 11), ERROR_SUCCESS);

    const int status = RunInChild(
        [] {
            const RegistrySession session;
            // Each failed check adds one, so the exit status counts the failures.
            int failures = 0;
            failures += GetNumber(HKEY_LOCAL_MACHINE, "svcVersion") != 11;
            failures += SetNumber(HKEY_LOCAL_MACHINE, "Velkar.exe", 11001) != ERROR_ACCESS_DENIED;
            failures += GetLastError() != static_cast<DWORD>(ERROR_ACCESS_DENIED);
            // A refused write must leave the session able to read the same hive again.
            failures += GetNumber(HKEY_LOCAL_MACHINE, "svcVersion") != 11;
            failures += SetNumber(HKEY_CURRENT_USER, "Velkar.exe", 11001) != ERROR_SUCCESS;
            return failures;
        },
        true);
    EXPECT_EQ(status, 0);
    // The refused write left no value behind in the machine hive.
    EXPECT_EQ(GetNumber(HKEY_LOCAL_MACHINE, "Velkar.exe"), kMissing);
    EXPECT_EQ(GetNumber(HKEY_CURRENT_USER, "Velkar.exe"), 11001);
}

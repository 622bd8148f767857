/*
 * Checks platform::CopyFile on Linux files: a copy replaces the target with the source's bytes and
 * permission bits, failures leave a code read back through platform::GetLastError, and sources
 * whose reported size is zero still copy their real contents.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileCopy.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(FileCopy, ReplacesTheTargetWithTheSourceAndItsExecuteBit) {
    TempDir folder;
    const std::string from = folder.Path() + "/launcher";
    const std::string to = folder.Path() + "/Velkar.exe";
    // 3 MiB of 'L' followed by "end", so a copy cut short loses the tail and fails the byte
    // comparison.
    std::ofstream(from, std::ios::binary) << std::string(3u << 20, 'L') << "end";
    ::chmod(from.c_str(), 0750);
    std::ofstream(to) << "an older and different copy";

    ASSERT_TRUE(platform::CopyFile(from, to));
    EXPECT_EQ(ReadFileBytes(to), ReadFileBytes(from));
    struct stat info {};
    ASSERT_EQ(::stat(to.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    // Only source and target remain, so the copy left no temporary file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

TEST(FileCopy, FailuresLeaveTheirWin32Code) {
    TempDir folder;
    const std::string from = folder.Path() + "/launcher";
    std::ofstream(from) << "x";
    fs::create_symlink(from, folder.Path() + "/alias");
    // Each case holds source, target and expected code; copying a file onto itself, or onto a
    // symlink that resolves to it, must fail as a sharing violation instead of truncating the
    // source.
    const std::vector<std::tuple<std::string, std::string, platform::DWORD>> cases = {
        {folder.Path() + "/missing", folder.Path() + "/copy", platform::ERROR_FILE_NOT_FOUND},
        {from, from, platform::ERROR_SHARING_VIOLATION},
        {from, folder.Path() + "/alias", platform::ERROR_SHARING_VIOLATION},
        {from, folder.Path() + "/no/such/folder/copy", platform::ERROR_FILE_NOT_FOUND},
    };
    for (const auto& [source, target, code] : cases) {
        SCOPED_TRACE(target);
        // Cleared first so a code left by a previous case cannot pass for this one.
        platform::SetLastError(0);
        EXPECT_FALSE(platform::CopyFile(source, target));
        EXPECT_EQ(platform::GetLastError(), code);
    }
    // The one-byte source survived the self-copy and symlink cases, and the two failing targets
    // created nothing.
    EXPECT_EQ(ReadFileBytes(from), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

TEST(FileCopy, CopiesWhatTheKernelReportsAsEmptyAndWhatIsEmpty) {
    TempDir folder;
    const std::string empty = folder.Path() + "/empty";
    std::ofstream(empty) << "";
    // /proc's files report a size of 0 yet hold text.
    for (const std::string& from : {std::string("/proc/self/environ"), empty}) {
        SCOPED_TRACE(from);
        const std::string to = folder.Path() + "/copy";
        // The same target is reused, so the second pass also checks that an existing, non-empty
        // target is cut down to zero bytes.
        ASSERT_TRUE(platform::CopyFile(from, to));
        EXPECT_EQ(ReadFileBytes(to), ReadFileBytes(from));
    }
}

}  // namespace

/*
 * Checks platform::RemoveFile against what remove() does: a file's name goes at once and this
 * process soon stops holding the deleted file, pipes, empty folders and symlinks are removed, and
 * a missing path or a non-empty folder fails with the matching errno. HoldsRemovedFile looks for a
 * deleted file among this process's open descriptors.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/FileRemoval.h"
#include "testkit/TempDir.h"
#include "testkit/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

// Whether this process still holds a descriptor of the removed file at `path`.
bool HoldsRemovedFile(const std::string& path) {
    // Each /proc/self/fd entry is a symlink naming what the descriptor refers to, with "
    // (deleted)" appended once that name is unlinked; the error_code form yields an empty path
    // instead of throwing for a descriptor closed during the walk.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec).string() == path + " (deleted)") {
            return true;
        }
    }
    return false;
}

TEST(FileRemoval, TheNameGoesAtOnceAndTheFileIsLetGoSoonAfter) {
    TempDir folder;
    const std::string archive = folder.Path() + "/vk.zip";
    std::ofstream(archive, std::ios::binary) << std::string(8u << 20, 'z');

    ASSERT_TRUE(platform::RemoveFile(archive));
    // symlink_status, so even a leftover dangling link under the name would count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(archive)));
    // Kept open, the file's blocks would stay taken until the launcher ends.
    EXPECT_TRUE(WaitUntil([&] { return !HoldsRemovedFile(archive); }, std::chrono::seconds(30)));
}

TEST(FileRemoval, RemovesWhatRemoveRemovesAndFailsAsItFails) {
    TempDir folder;
    const std::string pipe = folder.Path() + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string emptyFolder = folder.Path() + "/empty";
    fs::create_directory(emptyFolder);
    const std::string fullFolder = folder.Path() + "/full";
    fs::create_directory(fullFolder);
    std::ofstream(fullFolder + "/file") << "x";
    const std::string link = folder.Path() + "/link";
    fs::create_symlink(fullFolder + "/file", link);

    // A pipe nobody writes to must not hold the removal up.
    for (const std::string& gone : {pipe, emptyFolder, link}) {
        SCOPED_TRACE(gone);
        // For the symlink only the link itself may go, which the check after the loop confirms.
        EXPECT_TRUE(platform::RemoveFile(gone));
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone)));
    }
    EXPECT_TRUE(fs::exists(fullFolder + "/file"));

    const struct {
        std::string path;
        int error;
    } failures[] = {
        {folder.Path() + "/missing", ENOENT},
        {fullFolder, ENOTEMPTY},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.path);
        // Cleared so the check reads only the code set by this failure.
        errno = 0;
        EXPECT_FALSE(platform::RemoveFile(failure.path));
        EXPECT_EQ(errno, failure.error);
    }
    // The failed ENOTEMPTY attempt left the folder's contents in place.
    EXPECT_TRUE(fs::exists(fullFolder + "/file"));
}

}  // namespace

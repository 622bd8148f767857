/*
 * Checks that WebExtensionFolder::Create makes a folder directly under XDG_RUNTIME_DIR, owned by
 * the current user with mode 0700. It must hold exactly one regular .so file beginning with the
 * ELF magic, and the folder is gone once the object is destroyed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/window/WebExtensionFolder.h"

namespace fs = std::filesystem;

TEST(WebExtensionFolder, APrivateFolderHoldsTheExtensionWhileTheObjectLives) {
    std::string folder;
    {
        WebExtensionFolder extension;
        ASSERT_TRUE(extension.Create());
        folder = extension.Path();
        EXPECT_EQ(fs::path(folder).parent_path(), fs::path(std::getenv("XDG_RUNTIME_DIR")));
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file type bits.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_EQ(info.st_uid, ::getuid());

        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            ++files;
            EXPECT_EQ(entry.path().extension(), ".so");
            EXPECT_TRUE(entry.is_regular_file());
            char magic[4] = {};
            std::ifstream(entry.path(), std::ios::binary).read(magic, sizeof magic);
            EXPECT_EQ(std::string(magic, 4), "\x7f" "ELF");
        }
        EXPECT_EQ(files, 1u);
    }
    // The path was copied out before the scope ended, so it can be checked after the destructor
    // ran.
    EXPECT_FALSE(fs::exists(folder));
}

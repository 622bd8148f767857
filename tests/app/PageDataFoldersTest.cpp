#include "app/PageDataFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

unsigned Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

}  // namespace

TEST(PageDataFolders, LieInThePrivateWebFolderOfTheInstallFolder) {
    TempDir install;
    std::string error;
    const auto folders = PreparePageDataFolders(install.Path(), &error);
    ASSERT_TRUE(folders) << error;
    EXPECT_EQ(folders->data, install.Path() + "/web/data");
    EXPECT_EQ(folders->cache, install.Path() + "/web/cache");
    for (const std::string& folder : {install.Path() + "/web", folders->data, folders->cache}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(Mode(folder), 0700u) << folder;
    }
}

TEST(PageDataFolders, AFolderLeftOpenToOthersIsClosedAndWhatItHoldsStays) {
    TempDir install;
    fs::create_directories(install.Path() + "/web/data");
    std::ofstream(install.Path() + "/web/data/cookies.sqlite") << "kept";
    ::chmod((install.Path() + "/web").c_str(), 0755);
    ::chmod((install.Path() + "/web/data").c_str(), 0777);

    ASSERT_TRUE(PreparePageDataFolders(install.Path(), nullptr));
    EXPECT_EQ(Mode(install.Path() + "/web"), 0700u);
    EXPECT_EQ(Mode(install.Path() + "/web/data"), 0700u);
    EXPECT_TRUE(fs::exists(install.Path() + "/web/data/cookies.sqlite"));
}

TEST(PageDataFolders, NoFolderOfThePlayersOwnIsRefused) {
    TempDir temp;
    const std::string install = temp.Path() + "/vk-pelisand";
    const std::string elsewhere = temp.Path() + "/elsewhere";
    const auto linkElsewhere = [&](const std::string& link) {
        fs::create_directories(elsewhere);
        ::chmod(elsewhere.c_str(), 0755);
        fs::create_directory_symlink(elsewhere, link);
    };
    const struct {
        const char* what;
        std::function<void()> arrange;
        bool onlyAsRoot;
    } cases[] = {
        {"no install folder", [] {}, false},
        {"a link to another folder",
         [&] {
             fs::create_directories(install);
             linkElsewhere(install + "/web");
         },
         false},
        {"a link below",
         [&] {
             fs::create_directories(install + "/web");
             linkElsewhere(install + "/web/cache");
         },
         false},
        {"a file",
         [&] {
             fs::create_directories(install);
             std::ofstream(install + "/web") << "";
         },
         false},
        {"another user's folder",
         [&] {
             fs::create_directories(install + "/web");
             ASSERT_EQ(::chown((install + "/web").c_str(), ::geteuid() + 1, ::getegid()), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        if (c.onlyAsRoot && ::geteuid() != 0) {
            continue;
        }
        fs::remove_all(install);
        fs::remove_all(elsewhere);
        c.arrange();
        std::string error;
        EXPECT_FALSE(PreparePageDataFolders(install, &error)) << c.what;
        EXPECT_NE(error.find(install), std::string::npos) << c.what << ": " << error;
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(Mode(elsewhere), 0755u) << c.what;
            EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
        }
    }
}

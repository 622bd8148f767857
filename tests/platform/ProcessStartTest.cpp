/*
 * Checks that StartProcess runs the exact file whose signature was verified, even after another
 * file takes its place on disk, and that it reports bad input with -1 and an error code.
 * OpenVerifiedFile keeps a descriptor open from the check, and the tests hand that descriptor, not
 * a path, to StartProcess. The first test swaps the path's target between check and start. It then
 * looks for the swapped program's mark file and checks the recorded arguments.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>

#include <filesystem>
#include <fstream>

#include "platform/ProcessStart.h"
#include "platform/SignatureCheck.h"
#include "support/FakeGame.h"
#include "support/SigningKey.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

platform::FileDescriptor OpenVerifiedFile(const std::string& path, const SigningKey& key) {
    platform::SignatureCheck check(path, key.PublicKeyPem());
    while (!check.Step()) {
    }
    return check.TakeVerifiedFile();
}

}  // namespace

TEST(ProcessStart, TheCheckedFileRunsEvenWhenAnotherTakesItsPlace) {
    TempDir client;
    SigningKey key;
    FakeGame game(client.Path());
    key.SignFile(game.ExePath());
    // Opened before the swap, so this descriptor keeps pointing at the signed file.
    const platform::FileDescriptor checked = OpenVerifiedFile(game.ExePath(), key);
    ASSERT_TRUE(checked.IsValid());

    // Swapped in between the check and the start: a program that leaves its own mark.
    const fs::path folder = fs::path(game.ExePath()).parent_path();
    const fs::path swapped = folder / "swapped.exe";
    std::ofstream(swapped) << "#!/bin/sh\ntouch swapped-ran\n";
    fs::permissions(swapped, fs::perms::owner_all);
    fs::rename(swapped, game.ExePath());

    int error = 0;
    ASSERT_GT(platform::StartProcess(checked, {"/opt/Velkar", "--parameters=p"}, folder.string(), &error), 0)
        << error;
    ASSERT_TRUE(game.WaitForStart()) << "the checked program ran";
    EXPECT_EQ(game.Arguments(), std::vector<std::string>{"--parameters=p"});
    // The script would run touch in its working directory, which is the folder given to
    // StartProcess, so the missing mark shows it never ran.
    EXPECT_FALSE(fs::exists(folder / "swapped-ran"));
    // Verifying by path now sees the unsigned script, which shows the swap really happened.
    EXPECT_FALSE(OpenVerifiedFile(game.ExePath(), key).IsValid())
        << "the file now in the path is not the signed one";
}

TEST(ProcessStart, FailuresAreReportedNotStarted) {
    TempDir client;
    FakeGame game(client.Path());
    const std::string folder = fs::path(game.ExePath()).parent_path().string();
    int error = 0;
    // A default-constructed descriptor is invalid and is refused outright.
    EXPECT_EQ(platform::StartProcess(platform::FileDescriptor(), {"x"}, folder, &error), -1);

    // The file opens fine here; the failure comes only from the missing working directory, which
    // is reported as ENOENT.
    platform::FileDescriptor missingFolder(::open(game.ExePath().c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(platform::StartProcess(missingFolder, {"x"}, folder + "/none", &error), -1);
    EXPECT_EQ(error, ENOENT);

    // Only executables run: a script would need its file reopened by path.
    const std::string script = folder + "/script.exe";
    std::ofstream(script) << "#!/bin/sh\npwd > cwd\n";
    fs::permissions(script, fs::perms::owner_all);
    platform::FileDescriptor scriptFile(::open(script.c_str(), O_RDONLY | O_CLOEXEC));
    // The refusal comes before the script's pwd runs, so no cwd file appears.
    EXPECT_EQ(platform::StartProcess(scriptFile, {"x"}, folder, &error), -1);
    EXPECT_FALSE(fs::exists(folder + "/cwd"));
}

/*
 * Exercises the process-wide Logger against its real file: the exact line layout, messages taken
 * as plain values, whole lines under two threads, and skipping after Close. It also covers the
 * folder taken from XDG_STATE_HOME, HOME or the password database, and truncation on Reopen. The
 * rest check that each line reaches disk at once, that lines land at the file's current end, that
 * the descriptor is not inherited, and that control characters are escaped. Files are read back
 * through the LogFile helpers, some while the log is still open.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "support/LogFile.h"
#include "testkit/ChildRun.h"
#include "testkit/FileBytes.h"

namespace {

namespace fs = std::filesystem;

std::string LogPath() { return Logger::LogFolder() + "/" + GetLauncherContext().GetAppName() + ".log"; }

// Matches a bracketed stamp: a month abbreviation, a day whose tens place may be a space, a
// four-digit year, then two-digit hour, minute and second.
const std::string kStamp = R"(\[[A-Z][a-z]{2} [ 123]\d \d{4} \d{2}:\d{2}:\d{2}\])";

}  // namespace

TEST(Logger, WritesBothLineFormatsExactly) {
    // The entry carries the caller's source line, so the expected number is the line of the call
    // that follows.
    const int infoLine = __LINE__ + 1;
    LogInfo("hello", "CWebApp::InitApplication");
    const int errorLine = __LINE__ + 1;
    LogError("broken", "CWebApp::UnInstall");
    const std::string log = CloseAndReadLog();
    // An INFO entry ends in "] message" while an ERROR entry wraps the message in brackets of its
    // own, and the whole file must be exactly these two lines.
    EXPECT_TRUE(std::regex_match(
        log, std::regex(kStamp + R"(\[INFO\]\[CWebApp::InitApplication::)" + std::to_string(infoLine) +
                        R"(\] hello\n)" + kStamp + R"(\[ERROR\]\[CWebApp::UnInstall::)" +
                        std::to_string(errorLine) + R"(\]\[broken\]\n)")))
        << log;
}

TEST(Logger, MessagesAreValuesNotFormats) {
    // An empty message still leaves the space after the closing bracket, and format directives
    // such as %s or {} are written verbatim, never expanded.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "] \n"},
        {"%s %d %n {} {:x}", "] %s %d %n {} {:x}\n"},
        {"更新失败,请检查网络 and more", "] 更新失败,请检查网络 and more\n"},
        {"C:/Velkar — 卸载", "] C:/Velkar — 卸载\n"},
    };
    for (const auto& [message, ending] : cases) {
        LogInfo(message, "F::G");
    }
    const std::string log = CloseAndReadLog();
    std::istringstream lines(log);
    std::string line;
    for (const auto& [message, ending] : cases) {
        ASSERT_TRUE(std::getline(lines, line)) << log;
        line += "\n";
        EXPECT_TRUE(line.ends_with(ending)) << line;
    }
}

TEST(Logger, LinesFromTwoThreadsNeverInterleave) {
    const std::string a(300, 'a');
    const std::string b(300, 'b');
    auto writer = [](const std::string& text) {
        for (int i = 0; i < 2000; ++i) {
            LogInfo(text, "T::Run");
        }
    };
    std::thread first(writer, a);
    std::thread second(writer, b);
    first.join();
    second.join();
    std::istringstream lines(CloseAndReadLog());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(line.ends_with("] " + a) || line.ends_with("] " + b)) << line;
    }
    // A torn or interleaved line would end in a mix of both letters or change the count from 2 ×
    // 2000 = 4000.
    EXPECT_EQ(count, 4000);
}

TEST(Logger, LinesAfterCloseAreSkipped) {
    LogInfo("before", "F::G");
    Logger::GetInstance()->Close();
    LogInfo("after", "F::G");
    // A second Close on an already closed log must do no harm, and the line logged between the two
    // must not appear.
    Logger::GetInstance()->Close();
    const std::string log = ReadLogFile();
    EXPECT_NE(log.find("before"), std::string::npos);
    EXPECT_EQ(log.find("after"), std::string::npos);
}

// The log reopened in a folder that cannot be made: its lines go nowhere, neither to the
// log it had open before nor to any other file of the account.
TEST(Logger, UnwritableFolderSkipsEveryLine) {
    const std::string accountLog = LogPath();
    LogInfo("before", "F::G");
    ::setenv("XDG_STATE_HOME", "/dev/null/state", 1);
    // /dev/null is not a directory, so no folder below it can be made; Reopen therefore leaves the
    // logger with nowhere to write.
    Logger::GetInstance()->Reopen();
    LogInfo("nowhere", "F::G");
    LogError("nowhere", "F::G");
    Logger::GetInstance()->Close();
    EXPECT_NE(ReadFileBytes(accountLog).find("] before\n"), std::string::npos);
    // Every regular file under HOME is searched, so a line that went to the old log or anywhere
    // else in the account is caught.
    for (const auto& entry : fs::recursive_directory_iterator(std::getenv("HOME"))) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(ReadFileBytes(entry.path()).find("nowhere"), std::string::npos) << entry.path();
        }
    }
}

TEST(Logger, EachRunStartsWithAnEmptyFile) {
    {
        std::ofstream old(LogPath());
        old << "a line of the previous run\n";
    }
    // Reopen truncates, so the leftover line from the earlier run must be gone.
    Logger::GetInstance()->Reopen();
    LogInfo("new run", "F::G");
    const std::string log = CloseAndReadLog();
    EXPECT_EQ(log.find("previous run"), std::string::npos);
    EXPECT_NE(log.find("new run"), std::string::npos);
}

TEST(Logger, WithoutHomeTheLogLiesBelowThePasswordDatabaseHome) {
    ::unsetenv("HOME");
    ::unsetenv("XDG_STATE_HOME");
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    // With neither variable set, the folder falls back to the password database's home directory
    // plus .local/state.
    EXPECT_EQ(Logger::LogFolder(), std::string(user->pw_dir) + "/.local/state");
}

// A launcher killed, or crashed, right after a line keeps that line and every one before.
TEST(Logger, EveryLineIsOnDiskAsSoonAsItIsLogged) {
    LogInfo("parent", "F::G");
    EXPECT_NE(ReadLogFile().find("] parent\n"), std::string::npos);
    // The child is killed by SIGKILL with no chance to flush at exit, so only lines already on
    // disk survive.
    ChildRun child([] {
        for (int i = 0; i < 500; ++i) {
            LogInfo(std::string(100, 'k'), "F::G");
        }
        LogError("last words", "F::G");
        ::raise(SIGKILL);
        return 0;
    });
    ASSERT_TRUE(child.Wait(std::chrono::minutes(2)));
    ASSERT_EQ(child.Signal(), SIGKILL);
    std::istringstream lines(ReadLogFile());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
    }
    // 502 = the parent's line, the child's 500 lines and its final error.
    EXPECT_EQ(count, 502);
    EXPECT_TRUE(ReadLogFile().ends_with("[last words]\n"));
}

// A second launcher opens the same file with truncation: the running one's next line goes
// to the new start, never behind a run of NUL bytes.
TEST(Logger, TruncatedByAnotherOpenerTheLogHoldsNoHole) {
    LogInfo(std::string(5000, 'o'), "F::G");
    // Had the logger kept writing at its old offset past 5000 bytes, the gap before its next line
    // would read back as NUL bytes; the next entry must instead start the file.
    std::ofstream(LogPath(), std::ios::trunc).close();
    LogInfo("after the truncation", "F::G");
    const std::string log = ReadLogFile();
    EXPECT_EQ(log.find('\0'), std::string::npos);
    EXPECT_TRUE(log.starts_with("[")) << log.substr(0, 40);
    EXPECT_TRUE(log.ends_with("] after the truncation\n"));
}

TEST(Logger, TheFileIsNotInheritedByStartedPrograms) {
    LogInfo("open", "F::G");
    // canonical resolves links, so the path compares equal to the targets that /proc/self/fd
    // entries point to.
    const std::filesystem::path log = std::filesystem::canonical(LogPath());
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error code keeps an entry that cannot be read, such as a descriptor closed during
        // the walk, from throwing.
        if (std::filesystem::read_symlink(entry.path(), ec) == log) {
            ++found;
            const int fd = std::stoi(entry.path().filename().string());
            EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        }
    }
    // Exactly one descriptor refers to the log, and it carries FD_CLOEXEC, so programs the
    // launcher starts do not inherit it.
    EXPECT_EQ(found, 1);
}

// Text from outside may hold line breaks and terminal escapes: each message stays one line,
// its control characters and backslashes written as escapes that tell the bytes back.
TEST(Logger, ControlCharactersOfAMessageAreWrittenEscaped) {
    // A message shaped like a whole log entry stays inside its own line, and bytes without a short
    // form become \xNN in lowercase hex. The explicit length 10 keeps the embedded NUL in the
    // message. Backslashes are doubled, so a written "\n" differs from an escaped newline.
    // Non-ASCII UTF-8 bytes are kept, and space and ~, the ends of printable ASCII, pass
    // unescaped. Each case is logged as INFO and as ERROR.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vk/a\n[Jul 19 2022 12:19:14][ERROR][CWebApp::UnInstall::76][unistall succ]",
         R"(vk/a\n[Jul 19 2022 12:19:14][ERROR][CWebApp::UnInstall::76][unistall succ])"},
        {"\x1b[2J\x1b]0;title\x07", R"(\x1b[2J\x1b]0;title\x07)"},
        {"cr\rtab\tdel\x7f", R"(cr\rtab\tdel\x7f)"},
        {std::string("nul\0\x01\x1f end", 10), R"(nul\x00\x01\x1f end)"},
        {R"(vk\vk.exe and a written \n)", R"(vk\\vk.exe and a written \\n)"},
        {"%s\n%d", R"(%s\n%d)"},
        {"更新失败\n", R"(更新失败\n)"},
        {" ~", " ~"},
    };
    for (const auto& [message, written] : cases) {
        LogInfo(message, "F::G");
        LogError(message, "F::G");
    }
    const std::string log = CloseAndReadLog();
    std::istringstream lines(log);
    std::string line;
    for (const auto& [message, written] : cases) {
        ASSERT_TRUE(std::getline(lines, line)) << log;
        EXPECT_TRUE(line.ends_with("] " + written)) << line;
        ASSERT_TRUE(std::getline(lines, line)) << log;
        EXPECT_TRUE(line.ends_with("][" + written + "]")) << line;
    }
    // No extra line may remain: an escaped line break never splits an entry.
    EXPECT_FALSE(std::getline(lines, line)) << log;
}

/*
 * Checks the resume state file tempdownload.dat in the install folder. It covers the parser that
 * finds a key's value, the reads made through CGameRemoteConfig, and what SaveDownloadState writes
 * after SettleResumeState recorded a download's counters and identity. Settle stores the state and
 * then deletes the file it wrote, so each test sees only what the later save puts there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "install/CGameRemoteConfig.h"
#include "install/resume/ResumeState.h"
#include "support/DownloadRun.h"
#include "support/TestLauncherContext.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

namespace {

// Wraps the text in an input stream, the form FindResumeStateValue reads.
std::string Find(const std::string& content, const std::string& key) {
    std::istringstream in(content);
    return FindResumeStateValue(in, key);
}

class ResumeStateFile : public ::testing::Test {
protected:
    void SetUp() override { TestLauncherContext::Get().SettleFolders(m_install.Path()); }
    std::string StatePath() const { return m_install.Path() + "/tempdownload.dat"; }

    // A run whose download settled these counters and this identity; the file it wrote
    // goes, so that only the close writes it again.
    void Settle(std::int64_t downloaded, std::int64_t total, const std::string& urlHash,
                const std::string& validator) const {
        SettleResumeState(downloaded, total, urlHash, validator);
        // SettleResumeState writes the file itself, as the last test shows; removing it lets the
        // save alone decide the content.
        std::filesystem::remove(StatePath());
    }

    TempDir m_install;
};

}  // namespace

// The first line whose name before '=' matches byte for byte wins. Later '=' signs stay in the
// value, and lines without '=' and empty lines are skipped. A line may hold 99 characters, not
// counting a CR before its LF. One of 100 ends the reading and hides every later line, so
// "offset=" plus 92 digits, exactly 99, still reads.
TEST(ResumeStateParser, FindsTheFirstMatchingLineWithinTheLineLimit) {
    const std::string line99(99, 'x');
    const std::string line100(100, 'x');
    struct Case {
        const char* what;
        std::string content;
        const char* key;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty file", "", "offset", ""},
        {"missing key", "totalSize=5000\n", "offset", ""},
        {"both keys", "offset=1000\ntotalSize=5000\n", "totalSize", "5000"},
        {"CR LF lines", "offset=1000\r\ntotalSize=5000\r\n", "offset", "1000"},
        {"CR LF last line", "offset=1000\r\ntotalSize=5000\r\n", "totalSize", "5000"},
        {"other order", "totalSize=5000\noffset=7\n", "offset", "7"},
        {"line without equals skipped", "offset\noffset=12\n", "offset", "12"},
        {"further equals belong to the value", "offset=12=3\n", "offset", "12=3"},
        {"names match byte for byte", "Offset=7\n", "offset", ""},
        {"first of two lines wins", "offset=1\noffset=2\n", "offset", "1"},
        {"last line without line feed", "totalSize=1\noffset=42", "offset", "42"},
        {"empty line skipped", "\n\noffset=3\n", "offset", "3"},
        {"empty value", "offset=\n", "offset", ""},
        {"garbage number kept as text", "offset=12abc\n", "offset", "12abc"},
        {"spaced sign kept as text", "offset= -7\n", "offset", " -7"},
        {"first line of 99 characters is read", line99 + "\noffset=1\n", "offset", "1"},
        {"99 characters before CR LF is read", line99 + "\r\noffset=1\n", "offset", "1"},
        {"first line of 100 characters ends the reading", line100 + "\noffset=1\n", "offset", ""},
        {"100 characters before CR LF ends the reading", line100 + "\r\noffset=1\n", "offset", ""},
        {"long line hides what follows", "offset=5\n" + std::string(5000, 'y') + "\ntotalSize=9\n",
         "totalSize", ""},
        {"long line leaves what came before", "offset=5\n" + std::string(5000, 'y') + "\n", "offset", "5"},
        {"value of 92 digits fills 99 characters", "offset=" + std::string(92, '9') + "\n", "offset",
         std::string(92, '9')},
        {"NUL bytes are plain bytes", std::string("off\0set=1\noffset=2\n", 19), "offset", "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.content, c.key), c.expected) << c.what;
    }
}

TEST_F(ResumeStateFile, MissingFileGivesEmptyValues) {
    EXPECT_EQ(CGameRemoteConfig::GetInstance()->ReadDownloadState("offset"), "");
    EXPECT_EQ(CGameRemoteConfig::GetInstance()->ReadDownloadState("totalSize"), "");
}

// Each call reopens the file; after the rewrite offset is gone and gives an empty value.
TEST_F(ResumeStateFile, ReadsTheFileAnewForEveryKey) {
    WriteFileBytes(StatePath(), "offset=1000\r\ntotalSize=5000\r\n");
    EXPECT_EQ(CGameRemoteConfig::GetInstance()->ReadDownloadState("offset"), "1000");
    WriteFileBytes(StatePath(), "totalSize=6000\n");
    EXPECT_EQ(CGameRemoteConfig::GetInstance()->ReadDownloadState("totalSize"), "6000");
    EXPECT_EQ(CGameRemoteConfig::GetInstance()->ReadDownloadState("offset"), "");
}

// The counters are written even when negative or zero, and an empty hash and validator leave their
// lines out.
TEST_F(ResumeStateFile, SavesTheCountersAsTwoLines) {
    Settle(-5, 0, "", "");
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    EXPECT_EQ(ReadFileBytes(StatePath()), "offset=-5\ntotalSize=0\n");
}

// The identity lines come after offset and totalSize, so a reader that knows only those two still
// finds them; the URL hash is 64 characters.
TEST_F(ResumeStateFile, IdentityLinesFollowTheCountersForOlderReaders) {
    const std::string hash = HashDownloadUrl("http://cdn.example/vk-1.2.zip");
    Settle(1000, 5000, hash, "\"abc\"");
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    EXPECT_EQ(ReadFileBytes(StatePath()),
              "offset=1000\ntotalSize=5000\nurlSha256=" + hash + "\nvalidator=\"abc\"\n");
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(CGameRemoteConfig::GetInstance()->ReadDownloadState("offset"), "1000");
    EXPECT_EQ(CGameRemoteConfig::GetInstance()->ReadDownloadState("totalSize"), "5000");
}

// "validator=" takes 10 characters, so 90 more make a 100-character line past the reader's limit
// and the line is dropped. So is a value holding CR or LF, which would split it. With 89 the line
// is 99 characters and reads back.
TEST_F(ResumeStateFile, ValidatorThatWouldBreakTheLineLimitIsLeftOut) {
    const std::string hash = HashDownloadUrl("http://cdn.example/vk.zip");
    for (const std::string& validator : {std::string(90, 'e'), std::string("\"a\rb\""), std::string("\"a\nb\"")}) {
        Settle(1, 2, hash, validator);
        CGameRemoteConfig::GetInstance()->SaveDownloadState();
        EXPECT_EQ(ReadFileBytes(StatePath()), "offset=1\ntotalSize=2\nurlSha256=" + hash + "\n");
    }
    Settle(1, 2, hash, std::string(89, 'e'));
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    EXPECT_EQ(CGameRemoteConfig::GetInstance()->ReadDownloadState("validator"), std::string(89, 'e'));
}

// A run that transfers nothing has settled no state, so the close leaves the earlier partial
// download's file untouched.
TEST_F(ResumeStateFile, RunWithoutTransferKeepsTheSavedPartialDownload) {
    const std::string saved = "offset=1000\ntotalSize=5000\nurlSha256=" +
                              HashDownloadUrl("http://x/vk.zip") + "\nvalidator=\"v\"\n";
    WriteFileBytes(StatePath(), saved);
    BeginLauncherRun();
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    EXPECT_EQ(ReadFileBytes(StatePath()), saved);
}

// With nothing settled and no file before, the close creates none.
TEST_F(ResumeStateFile, CloseBeforeAnyStateLeavesNoFile) {
    BeginLauncherRun();
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    EXPECT_FALSE(std::filesystem::exists(StatePath()));
}

TEST_F(ResumeStateFile, StoringFailsWhenTheFileCannotBeWritten) {
    // A directory at the file's path makes the write fail, so SettleResumeState reports false;
    // once it is removed the same call writes the two counter lines.
    std::filesystem::create_directory(StatePath());
    EXPECT_FALSE(SettleResumeState(0, 0, "", ""));
    std::filesystem::remove(StatePath());
    EXPECT_TRUE(SettleResumeState(7, 9, "", ""));
    EXPECT_EQ(ReadFileBytes(StatePath()), "offset=7\ntotalSize=9\n");
}

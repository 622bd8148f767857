/*
 * Tests of archive extraction through CGameRemoteConfig::OnUnzipFile. Each test writes an archive
 * with WriteTestZip, sometimes patches its bytes, extracts it into the fixture's client folder,
 * and checks the files, the progress reports taken by TakeReports, and the INFO and ERROR lines of
 * the log. Entries are written in parallel, but the tests hold the results to what writing one
 * entry after another would leave: counts reported in order, later duplicates winning, and the run
 * ending at the first failing entry. Some tests lower process limits on descriptors or file size
 * and restore them after the extraction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ArchiveExtractionFixture.h"
#include "foundation/Logger.h"
#include "support/ChildProcess.h"
#include "support/LogFile.h"
#include "support/ReportCalls.h"
#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "install/config/ReplaceAll.h"
#include "support/TestZip.h"

namespace fs = std::filesystem;

namespace {

TEST_F(ArchiveExtraction, ReportsEveryEntryInOrderWithItsPercent) {
    WriteTestZip(m_archive, {{"data/", ""}, {"data/a.bin", "alpha"}, {"readme.txt", "read me"}});
    ASSERT_EQ(Extract(), 1);

    EXPECT_EQ(ReadFileBytes(m_client + "/data/a.bin"), "alpha");
    EXPECT_EQ(ReadFileBytes(m_client + "/readme.txt"), "read me");
    // Three entries give the counts 1/3 to 3/3, with the percent truncated: 100 times 1 over 3 is
    // 33, and 100 times 2 over 3 is 66. Each update is followed by a request to show the progress
    // texts.
    EXPECT_EQ(TakeReports(), (std::vector<ProgressRequest>{
                                 UpdateProgressRequest{"", "1/3", 33, 0}, kShowProgressTexts,
                                 UpdateProgressRequest{"", "2/3", 66, 0}, kShowProgressTexts,
                                 UpdateProgressRequest{"", "3/3", 100, 0}, kShowProgressTexts}));
    // The global keeps the last count written.
    EXPECT_EQ(g_szUnzipProgress, "3/3");

    const std::string log = CloseAndReadLog();
    // Each expected line is looked for from the first extraction line on, so each must appear
    // after it, but the order among the expected lines is not checked.
    const std::size_t begin = log.find("[CGameRemoteConfig::OnUnzipFile::");
    ASSERT_NE(begin, std::string::npos) << log;
    for (const std::string& line : {"] unzip file:" + m_archive + " begin\n", std::string("] data/\n"),
                                   std::string("] data/a.bin\n"), std::string("] readme.txt\n"),
                                   std::string("] unzip is finish!\n")}) {
        EXPECT_NE(log.find(line, begin), std::string::npos) << line << log;
    }
}

// A well-formed archive without entries is a successful extraction of nothing, also
// behind a prefix (a self-extractor stub, say); an empty file is no archive.
TEST_F(ArchiveExtraction, EmptyArchiveSucceedsWithoutProgress) {
    WriteTestZip(m_archive, {});
    // An archive with no entries extracts with result 1. Prefixing bytes to the file does not
    // change that, and neither run reports any progress.
    EXPECT_EQ(Extract(), 1);
    WriteFileBytes(m_archive, "stub" + ReadFileBytes(m_archive));
    EXPECT_EQ(Extract(), 1);
    EXPECT_TRUE(TakeReports().empty());
    WriteFileBytes(m_archive, "");
    // An empty file fails, logs that the archive could not be opened, and leaves the client folder
    // empty.
    EXPECT_EQ(Extract(), 0);
    EXPECT_TRUE(ListTree(m_client).empty());
    const std::string log = CloseAndReadLog();
    // Only the two successful runs log the finish.
    EXPECT_EQ(CountOf(log, "unzip is finish!"), 2u) << log;
    EXPECT_EQ(CountOf(log, "[zipfile is NULL!]"), 1u) << log;
}

// Entries are written in parallel; what lands on disk and the order of the reports
// must not show it.
TEST_F(ArchiveExtraction, ManyEntriesOfMixedSizesArriveWholeAndReportInOrder) {
    std::vector<ZipEntry> entries;
    // There are 300 files across seven folders, each folder's entry added before its first file.
    // Every 50th file is 3 MiB, every other third file is empty, and the rest take i * 7919 mod
    // 90000 bytes: i = 1 gives 7919 bytes, i = 3 gives 0.
    for (unsigned i = 0; i < 300; ++i) {
        const std::string folder = "set" + std::to_string(i % 7) + "/";
        if (i < 7) {
            entries.push_back({folder, ""});
        }
        const std::size_t size = i % 50 == 0 ? 3u << 20 : (i % 3 == 0 ? 0 : (i * 7919u) % 90000);
        entries.push_back({folder + "file" + std::to_string(i) + ".bin", SampleData(size, i), i % 5 == 0});
    }
    WriteTestZip(m_archive, entries);
    ASSERT_EQ(Extract(), 1);

    std::vector<std::string> expectedCounts;
    // The counts must run 1/307 to 307/307 (300 files plus 7 folders), with none missing or out of
    // order even though writes overlap.
    for (std::size_t k = 1; k <= entries.size(); ++k) {
        expectedCounts.push_back(std::to_string(k) + "/" + std::to_string(entries.size()));
    }
    EXPECT_EQ(ExtractionCounts(TakeReports()), expectedCounts);
    for (const ZipEntry& entry : entries) {
        if (!entry.name.ends_with('/')) {
            ASSERT_EQ(ReadFileBytes(m_client + "/" + entry.name), entry.data) << entry.name;
        }
    }
}

// One entry name and its expected fate. An empty written field means the name itself is the path.
struct NameCase {
    std::string name;
    bool extracted;
    std::string written;  // the file it becomes, beneath the client folder
};

TEST_F(ArchiveExtraction, EntryNamesAreRefusedOrPlacedBeneathTheClientFolder) {
    const std::string outsideFile = m_outside + "/abs.txt";
    const std::vector<NameCase> cases = {
        {"", false, ""},
        {outsideFile, false, ""},
        {"/x.txt", false, ""},
        {"\\x.txt", false, ""},
        {"C:x.txt", false, ""},
        {"c:/x.txt", false, ""},
        {"..", false, ""},
        {"../x.txt", false, ""},
        {"a/..", false, ""},
        {"a/../../b.txt", false, ""},
        {"a\\..\\b.txt", false, ""},
        {"a/b\\..\\..\\..\\c.txt", false, ""},
        {std::string(300, 'n'), false, ""},
        {"a\\b\\c.txt", true, "a/b/c.txt"},
        {"./d/./e.txt", true, "d/e.txt"},
        {"..x/..y.txt", true, "..x/..y.txt"},
        {"a:b.txt", false, ""},
        {"ab:c.txt", true, "ab:c.txt"},
        {"名字/文件.txt", true, "名字/文件.txt"},
        {std::string(250, 'p') + "/" + std::string(250, 'q') + "/" + std::string(9, 'r'), true, ""},
        {std::string(200, 'r') + "/" + std::string(200, 's') + "/" + std::string(200, 't'), true, ""},
    };
    std::vector<std::string> expectedErrors;
    for (const NameCase& test : cases) {
        SCOPED_TRACE(test.name);
        ResetClient();
        WriteTestZip(m_archive, {{"first.txt", "1"}, {test.name, "payload"}, {"last.txt", "3"}});
        EXPECT_EQ(Extract(), test.extracted ? 1 : 0);
        if (!test.extracted) {
            // Too long for the file system, else refused before anything is made of it.
            if (test.name.size() > 255) {
                expectedErrors.push_back(test.name + ": " + m_client + "/" + test.name + ": File name too long");
            } else {
                // The log doubles a backslash, so that no name can pass for an escape.
                const std::string logged = ReplaceAll(test.name.empty() ? "entry 2" : test.name, "\\", "\\\\");
                expectedErrors.push_back(logged +
                                         ": the name is empty, absolute, has a drive letter, a NUL byte or a "
                                         "\"..\" component");
            }
        }
        // A case with no written path and a refused name keeps an empty path, which matches no
        // listed file.
        const std::string written = test.written.empty() && test.extracted ? test.name : test.written;
        std::vector<std::string> expected = {"first.txt"};
        if (test.extracted) {
            expected.push_back("last.txt");
            EXPECT_EQ(ReadFileBytes(m_client + "/" + written), "payload");
        }
        std::vector<std::string> files;
        for (const std::string& path : ListTree(m_client)) {
            // The entry's own file is left out, so an extracted case lists exactly first.txt and
            // last.txt, and a refused one lists first.txt alone.
            if (!fs::is_directory(m_client + "/" + path) && path != written) {
                files.push_back(path);
            }
        }
        EXPECT_EQ(files, expected);
        // A refusal stops the run at the second entry, so only 1/3 is reported. An extracted case
        // reports all three.
        EXPECT_EQ(ExtractionCounts(TakeReports()).size(), test.extracted ? 3u : 1u);
        std::vector<std::string> top;
        // Nothing may appear beside the archive, the install folder and the outside folder. The
        // install folder holds only the client folder, and the outside folder stays empty for
        // every name.
        for (const auto& item : fs::directory_iterator(m_root.Path())) {
            top.push_back(item.path().filename().string());
        }
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"game.zip", "install", "outside"}));
        EXPECT_EQ(ListTree(m_install).front(), "client");
        EXPECT_EQ(fs::directory_iterator(m_install)->path().filename(), "client");
        EXPECT_TRUE(ListTree(m_outside).empty());
    }
    EXPECT_EQ(ErrorLines(CloseAndReadLog()), expectedErrors);
}

// A name is taken as stored: one that holds a NUL byte is refused, never cut or changed.
TEST_F(ArchiveExtraction, NulBytesInANameAreRefused) {
    // '@' stands where the NUL byte goes. The patch must replace two occurrences, the name in its
    // local header and in its directory record.
    for (const std::string name : {"evil@.txt", "up/@/../../x.txt"}) {
        SCOPED_TRACE(name);
        ResetClient();
        WriteTestZip(m_archive, {{"first.txt", "1"}, {name, "payload"}, {"last.txt", "3"}});
        ASSERT_EQ(PatchTestFile(m_archive, "@", std::string(1, '\0')), 2);
        EXPECT_EQ(Extract(), 0);
        // The run stops at the patched name, so last.txt is never written.
        EXPECT_EQ(ListTree(m_client), std::vector<std::string>{"first.txt"});
        EXPECT_TRUE(ListTree(m_outside).empty());
    }
}

TEST_F(ArchiveExtraction, SymbolicLinkEntriesAreRefused) {
    // The link entry carries a symbolic-link mode and holds the outside folder's path as its data.
    // Refusing it also keeps link/x.txt from being written through it.
    WriteTestZip(m_archive, {{"first.txt", "1"}, {"link", m_outside, false, S_IFLNK | 0777},
                             {"link/x.txt", "payload"}});
    EXPECT_EQ(Extract(), 0);
    EXPECT_EQ(ListTree(m_client), std::vector<std::string>{"first.txt"});
    EXPECT_TRUE(ListTree(m_outside).empty());
}

TEST_F(ArchiveExtraction, UnixEntriesKeepTheirExecuteBitOnly) {
    WriteTestZip(m_archive, {{"run.sh", "#!/bin/sh\n", false, S_IFREG | 04755},
                             {"data.txt", "d", false, S_IFREG | 0644},
                             {"dos.txt", "d"}});
    ASSERT_EQ(Extract(), 1);
    EXPECT_EQ(::access((m_client + "/run.sh").c_str(), X_OK), 0);
    // The execute bit survives while set-user-ID is dropped. Plain and non-Unix entries do not
    // become executable.
    struct stat info {};
    ASSERT_EQ(::stat((m_client + "/run.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_ISUID, 0u);
    EXPECT_NE(::access((m_client + "/data.txt").c_str(), X_OK), 0);
    EXPECT_NE(::access((m_client + "/dos.txt").c_str(), X_OK), 0);
}

TEST_F(ArchiveExtraction, LinksAlreadyInTheClientFolderCannotLeadOutside) {
    WriteFileBytes(m_outside + "/target.txt", "keep");
    // The absolute link and the relative "../../outside" link both lead to the outside folder from
    // the client folder. "inner" leads to a folder inside the client folder, and file.txt is a
    // link to an outside file.
    fs::create_directory_symlink(m_outside, m_client + "/absolute");
    fs::create_directory_symlink("../../outside", m_client + "/relative");
    fs::create_symlink(m_outside + "/target.txt", m_client + "/file.txt");
    fs::create_directories(m_client + "/real");
    fs::create_directory_symlink("real", m_client + "/inner");

    const std::vector<std::pair<std::string, bool>> cases = {
        {"absolute/x.txt", false},
        {"absolute/sub/", true},  // a folder that cannot be made fails no entry of its own
        {"absolute/sub/x.txt", false},
        {"relative/x.txt", false},
        {"file.txt", true},  // the link itself is replaced, its target left alone
        {"inner/x.txt", true},
    };
    for (const auto& [name, extracted] : cases) {
        SCOPED_TRACE(name);
        // Each case is a one-entry archive extracted into the same client folder, so the links
        // stay in place for every case.
        WriteTestZip(m_archive, {{name, "payload"}});
        EXPECT_EQ(Extract(), extracted ? 1 : 0);
    }
    EXPECT_EQ(ListTree(m_outside), std::vector<std::string>{"target.txt"});
    EXPECT_EQ(ReadFileBytes(m_outside + "/target.txt"), "keep");
    // The link within the client folder is followed, so inner/x.txt lands in real.
    EXPECT_EQ(ReadFileBytes(m_client + "/real/x.txt"), "payload");
    EXPECT_FALSE(fs::is_symlink(m_client + "/file.txt"));
    EXPECT_EQ(ReadFileBytes(m_client + "/file.txt"), "payload");
}

TEST_F(ArchiveExtraction, FilesWithoutFolderEntriesGetTheirFolders) {
    WriteTestZip(m_archive, {{"deep/er/still/file.bin", "x"}, {"deep/other.bin", "y"}, {"a/b/", ""}});
    ASSERT_EQ(Extract(), 1);
    EXPECT_EQ(ReadFileBytes(m_client + "/deep/er/still/file.bin"), "x");
    EXPECT_EQ(ReadFileBytes(m_client + "/deep/other.bin"), "y");
    EXPECT_TRUE(fs::is_directory(m_client + "/a/b"));
}

TEST_F(ArchiveExtraction, ExistingFilesAreReplacedAndExistingFoldersKept) {
    // The old content is longer than the new one, so the check shows the file was truncated, not
    // overwritten in place. An empty entry also truncates to zero bytes.
    WriteFileBytes(m_client + "/old.txt", "a much longer older content");
    WriteFileBytes(m_client + "/emptied.txt", "was here");
    fs::create_directories(m_client + "/data/keep");
    WriteFileBytes(m_client + "/data/keep/untouched.txt", "mine");
    WriteTestZip(m_archive, {{"data/", ""}, {"old.txt", "new"}, {"emptied.txt", ""}});
    ASSERT_EQ(Extract(), 1);
    EXPECT_EQ(ReadFileBytes(m_client + "/old.txt"), "new");
    EXPECT_TRUE(fs::exists(m_client + "/emptied.txt"));
    EXPECT_EQ(fs::file_size(m_client + "/emptied.txt"), 0u);
    // A folder entry for an existing folder leaves that folder's other content alone.
    EXPECT_EQ(ReadFileBytes(m_client + "/data/keep/untouched.txt"), "mine");
}

// Parallel writing must leave what one entry after the other leaves.
TEST_F(ArchiveExtraction, LaterEntriesOfTheSamePathWin) {
    // The second entry holds "..", so the run ends there: the later "./dup.bin" must not replace
    // the first 4 MiB, even though parallel writing could already have made it.
    WriteTestZip(m_archive, {{"dup.bin", SampleData(4u << 20, 1)}, {"x/../dup.bin", "no"},
                             {"./dup.bin", SampleData(1000, 2)}, {"x//y.bin", SampleData(3u << 20, 3)},
                             {"x/y.bin", "second"}});
    EXPECT_EQ(Extract(), 0);  // the ".." name ends the run
    EXPECT_EQ(ReadFileBytes(m_client + "/dup.bin"), SampleData(4u << 20, 1));

    ResetClient();
    // Without the refused name, "./dup.bin" and "dup.bin" are one path and the later entry wins.
    // "x//y.bin" and "x/y.bin" are also one path, and the small second entry must win over the 3
    // MiB first.
    WriteTestZip(m_archive, {{"dup.bin", SampleData(4u << 20, 1)}, {"./dup.bin", SampleData(1000, 2)},
                             {"x//y.bin", SampleData(3u << 20, 3)}, {"x/y.bin", "second"}});
    ASSERT_EQ(Extract(), 1);
    EXPECT_EQ(ReadFileBytes(m_client + "/dup.bin"), SampleData(1000, 2));
    EXPECT_EQ(ReadFileBytes(m_client + "/x/y.bin"), "second");
}

TEST_F(ArchiveExtraction, AFileWhereAFolderIsNeededFailsAsItWouldInOrder) {
    // "a" is a file when "a/b.txt" needs it as a folder, so the second entry fails with only 1/2
    // reported.
    WriteTestZip(m_archive, {{"a", SampleData(2u << 20, 4)}, {"a/b.txt", "b"}});
    EXPECT_EQ(Extract(), 0);
    EXPECT_EQ(ReadFileBytes(m_client + "/a"), SampleData(2u << 20, 4));
    EXPECT_EQ(ExtractionCounts(TakeReports()), std::vector<std::string>{"1/2"});

    ResetClient();
    // Here the folder "c" exists when the file "c" comes, and that fails the same way.
    WriteTestZip(m_archive, {{"c/d.txt", SampleData(2u << 20, 5)}, {"c", "c"}});
    EXPECT_EQ(Extract(), 0);
    EXPECT_EQ(ReadFileBytes(m_client + "/c/d.txt"), SampleData(2u << 20, 5));
    EXPECT_EQ(ExtractionCounts(TakeReports()), std::vector<std::string>{"1/2"});
}

TEST_F(ArchiveExtraction, DamagedDataFailsAndKeepsTheEntriesBeforeIt) {
    // A stored entry whose bytes changed: only the CRC, checked at the entry's close, tells.
    WriteTestZip(m_archive, {{"one.txt", "1"}, {"two.txt", "hello damaged world", true}, {"three.txt", "3"}});
    // The patch changes the entry's bytes without touching its stored CRC.
    ASSERT_EQ(PatchTestFile(m_archive, "damaged", "DAMAGED"), 1);
    EXPECT_EQ(Extract(), 0);
    EXPECT_EQ(ReadFileBytes(m_client + "/one.txt"), "1");
    // Only one.txt is counted. two.txt's file, written but failing its CRC, is not left.
    EXPECT_EQ(ExtractionCounts(TakeReports()), std::vector<std::string>{"1/3"});
    EXPECT_EQ(ErrorLines(CloseAndReadLog()), std::vector<std::string>{"two.txt: CRC does not match"});
}

// The walk runs ahead of the entries' turns; a failure still ends the run at its own
// entry: nothing of a later one is logged or left, and its error is the one logged.
TEST_F(ArchiveExtraction, RunEndsAtTheFirstFailingEntry) {
    // Long enough that the walk meets the later entries before the CRC is known.
    const std::string damaged = SampleData(3u << 20, 12) + " damaged";
    // The first pass has later folders; the second also gives the last entry a method that cannot
    // be extracted. In both, the error logged must be two.txt's, not a later one.
    for (const bool laterMethodFails : {false, true}) {
        SCOPED_TRACE(laterMethodFails ? "a later entry in an unknown method" : "later folders");
        ResetClient();
        Logger::GetInstance()->Reopen();
        WriteTestZip(m_archive, {{"one.txt", "1"},
                                 {"two.txt", damaged, true},
                                 {"later/", ""},
                                 {"later/deep/x.txt", "x"},
                                 {"three.bin", "raw bytes", true}});
        ASSERT_EQ(PatchTestFile(m_archive, "damaged", "DAMAGED"), 1);
        if (laterMethodFails) {
            const std::string archive = ReadFileBytes(m_archive);
            // A local header's name starts 30 bytes in and a directory record's starts 46 bytes
            // in. The second search starts past the local name so it finds the record. The method
            // field sits 8 bytes into the local header and 10 bytes into the record.
            const std::size_t local = archive.find("three.bin") - 30;
            const std::size_t central = archive.find("three.bin", local + 31) - 46;
            ASSERT_EQ(archive.substr(central, 4), "PK\x01\x02");
            PatchAt(local + 8, "\x62");
            PatchAt(central + 10, "\x62");
        }
        EXPECT_EQ(Extract(), 0);
        EXPECT_EQ(ListTree(m_client), std::vector<std::string>{"one.txt"});
        EXPECT_EQ(ExtractionCounts(TakeReports()), std::vector<std::string>{"1/5"});
        const std::string log = CloseAndReadLog();
        // Only the begin line and the first two entries are logged: nothing of later/ or the later
        // files appears.
        EXPECT_EQ(ExtractionInfoLines(log),
                  (std::vector<std::string>{"unzip file:" + m_archive + " begin", "one.txt", "two.txt"}));
        EXPECT_EQ(ErrorLines(log), std::vector<std::string>{"two.txt: CRC does not match"});
    }
}

// Later entries are written while an earlier one is still checked. When that one fails,
// what an earlier installation left at a later entry's path is still there as it was,
// and no file of a later entry is left, written ahead or not.
TEST_F(ArchiveExtraction, FailureLeavesWhatLaterEntriesWouldReplace) {
    WriteFileBytes(m_client + "/later.txt", "from the installation before");
    fs::create_directories(m_client + "/kept");
    WriteFileBytes(m_client + "/kept/old.bin", "old bytes");
    // Forty small entries follow the damaged 3 MiB one, so they can be written before its CRC is
    // known. later.txt and kept/old.bin come last and would replace earlier files.
    std::vector<ZipEntry> entries = {{"one.txt", "1"}, {"two.bin", SampleData(3u << 20, 14) + " damaged", true}};
    for (unsigned i = 0; i < 40; ++i) {
        entries.push_back({"fresh" + std::to_string(i) + ".txt", std::to_string(i)});
    }
    entries.push_back({"later.txt", "new"});
    entries.push_back({"kept/old.bin", SampleData(1000, 15)});
    WriteTestZip(m_archive, entries);
    ASSERT_EQ(PatchTestFile(m_archive, "damaged", "DAMAGED"), 1);

    EXPECT_EQ(Extract(), 0);
    // The listing holds only the files from the earlier installation and one.txt: none of the
    // fresh files survive.
    EXPECT_EQ(ListTree(m_client), (std::vector<std::string>{"kept", "kept/old.bin", "later.txt", "one.txt"}));
    EXPECT_EQ(ReadFileBytes(m_client + "/later.txt"), "from the installation before");
    EXPECT_EQ(ReadFileBytes(m_client + "/kept/old.bin"), "old bytes");
    EXPECT_EQ(ErrorLines(CloseAndReadLog()), std::vector<std::string>{"two.bin: CRC does not match"});
}

// Files of many folders, the folders taken in turn, under a limit of descriptors that
// keeps only a few folders open at once: every file arrives in its own folder.
TEST_F(ArchiveExtraction, ManyFoldersUnderALowDescriptorLimitGetTheirFiles) {
    std::vector<ZipEntry> entries;
    // Entry i goes to folder i mod 120, so consecutive entries fall into different folders and 120
    // folders are in use under a limit of 64 descriptors.
    for (unsigned i = 0; i < 1200; ++i) {
        entries.push_back({"f" + std::to_string(i % 120) + "/e" + std::to_string(i) + ".txt", std::to_string(i)});
    }
    WriteTestZip(m_archive, entries);
    ASSERT_EQ(ExtractWithDescriptorLimit(64), 1);
    for (const ZipEntry& entry : entries) {
        ASSERT_EQ(ReadFileBytes(m_client + "/" + entry.name), entry.data) << entry.name;
    }
    // 1320 is 1200 files plus the 120 folders made for them.
    EXPECT_EQ(ListTree(m_client).size(), 1320u);
}

// Little-endian encoders for the 2- and 4-byte fields of zip records.
std::string U16(std::size_t value) { return {static_cast<char>(value), static_cast<char>(value >> 8)}; }
std::string U32(std::size_t value) { return U16(value) + U16(value >> 16); }

// A zip bomb: one deflated run of 8 MiB under 40 directory records, behind a good entry;
// and an entry placed inside another's data. Both are refused before anything is
// written, with an ERROR line naming two entries that share data.
TEST_F(ArchiveExtraction, EntriesSharingDataAreRefusedBeforeAnythingIsWritten) {
    WriteTestZip(m_archive, {{"first.txt", "1"}, {"bomb.bin", std::string(8u << 20, '\0')}});
    const std::string made = ReadFileBytes(m_archive);
    // The first record is first.txt's and the second is bomb.bin's. The new directory keeps only
    // first.txt's record and appends 40 copies of bomb.bin's.
    const std::size_t central = made.find("PK\x01\x02");
    const std::size_t second = made.find("PK\x01\x02", central + 4);
    ASSERT_NE(second, std::string::npos);
    std::string directory = made.substr(central, second - central);
    for (int i = 0; i < 40; ++i) {
        const std::string name = "bomb" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bin";
        // The bomb's record, with its own name and no extra field or comment.
        directory += made.substr(second, 28) + U16(name.size()) + U16(0) + U16(0) + made.substr(second + 34, 12) + name;
    }
    // The end record holds 41 entries (first.txt plus 40), the new directory's size, and its
    // offset, which is where the original directory started.
    const std::string end = "PK\x05\x06" + U16(0) + U16(0) + U16(41) + U16(41) + U32(directory.size()) +
                            U32(central) + U16(0);
    const std::string bomb = made.substr(0, central) + directory + end;

    WriteTestZip(m_archive, {{"outer.bin", SampleData(100000, 13), true}, {"inner.txt", "x"}});
    std::string nested = ReadFileBytes(m_archive);
    const std::size_t innerRecord = nested.find("PK\x01\x02", nested.find("PK\x01\x02") + 4);
    // Offset 42 of a record holds its local header offset. It is set to 30 + 9 + 5000, that is,
    // 5000 bytes into the data that follows outer.bin's 9-character name, so inner.txt's header
    // lies inside outer.bin's data.
    nested.replace(innerRecord + 42, 4, U32(30 + 9 + 5000));

    const std::vector<std::pair<std::string, std::string>> cases = {
        {bomb, "bomb01.bin: its data overlaps that of bomb00.bin"},
        {nested, "inner.txt: its data overlaps that of outer.bin"},
    };
    std::vector<std::string> expected;
    for (const auto& [bytes, error] : cases) {
        WriteFileBytes(m_archive, bytes);
        EXPECT_EQ(Extract(), 0);
        // The client folder stays empty, and the error names the second entry whose data overlaps
        // the first.
        EXPECT_TRUE(ListTree(m_client).empty());
        expected.push_back(error);
    }
    // No progress is reported, and first.txt is not even logged, because the check runs before any
    // entry is written.
    EXPECT_TRUE(TakeReports().empty());
    const std::string log = CloseAndReadLog();
    EXPECT_EQ(ErrorLines(log), expected);
    EXPECT_EQ(CountOf(log, "] first.txt\n"), 0u);
}

TEST_F(ArchiveExtraction, BrokenDeflateStreamFails) {
    WriteTestZip(m_archive, {{"big.bin", SampleData(1u << 20, 6)}});
    // The deflated data starts after the 30-byte local header and the 7-character name, so 64 0xff
    // bytes land 200 bytes into it. No entry gets a count.
    PatchAt(30 + 7 + 200, std::string(64, '\xff'));
    EXPECT_EQ(Extract(), 0);
    EXPECT_TRUE(ExtractionCounts(TakeReports()).empty());
}

// minizip checks no CRC when the data ends before the size the archive declares.
TEST_F(ArchiveExtraction, DataShorterThanDeclaredFails) {
    const std::string data = SampleData(5000, 7);
    WriteTestZip(m_archive, {{"short.bin", data}});
    const std::string archive = ReadFileBytes(m_archive);
    const std::size_t central = archive.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // The local header holds the uncompressed size at offset 22 and a directory record holds it at
    // 24. Both are raised so the two headers agree and only the data is short.
    const std::string declared("\x88\x13\x00\x01", 4);  // 5000 + 16 MiB
    PatchAt(22, declared);
    PatchAt(central + 24, declared);
    EXPECT_EQ(Extract(), 0);
}

TEST_F(ArchiveExtraction, ArchivesThatCannotBeOpenedLogTheirError) {
    WriteTestZip(m_archive, {{"a.txt", SampleData(100000, 8)}, {"b.txt", SampleData(100000, 9)}});
    // A file cut to 60% of its size, a text file, and a missing file all fail to open, and each
    // logs the same error.
    fs::resize_file(m_archive, fs::file_size(m_archive) * 6 / 10);
    EXPECT_EQ(Extract(), 0);
    WriteFileBytes(m_archive, "this is not a zip archive at all");
    EXPECT_EQ(Extract(), 0);
    fs::remove(m_archive);
    EXPECT_EQ(Extract(), 0);

    EXPECT_TRUE(ListTree(m_client).empty());
    const std::string log = CloseAndReadLog();
    EXPECT_EQ(CountOf(log, "[zipfile is NULL!]"), 3u) << log;
    EXPECT_NE(log.find("] unzip file:" + m_archive + " begin"), std::string::npos);
}

TEST_F(ArchiveExtraction, MissingClientFolderFailsTheFirstFile) {
    // With the client folder gone, the first file fails with an error naming the folder, and the
    // folder is not made again.
    fs::remove_all(m_client);
    WriteTestZip(m_archive, {{"a.txt", "a"}});
    EXPECT_EQ(Extract(), 0);
    EXPECT_FALSE(fs::exists(m_client));
    EXPECT_EQ(ErrorLines(CloseAndReadLog()), std::vector<std::string>{"a.txt: " + m_client + ": No such file or directory"});
}

// A full disk, made real by a file size limit: a short write fails the extraction.
TEST_F(ArchiveExtraction, ShortWriteFails) {
    WriteTestZip(m_archive, {{"fits.bin", SampleData(1000, 10)}, {"huge.bin", SampleData(4u << 20, 11)}});
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE returns an error instead of ending the
    // process. The limit is 1 MiB, so the 1000-byte file fits and the 4 MiB one fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit original = limit;
    limit.rlim_cur = 1u << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The file size limit is restored before any check, so a failed check cannot leave the process
    // unable to write.
    const int result = Extract();
    ::setrlimit(RLIMIT_FSIZE, &original);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes(m_client + "/fits.bin"), SampleData(1000, 10));
    EXPECT_EQ(ExtractionCounts(TakeReports()), std::vector<std::string>{"1/2"});
    EXPECT_EQ(ErrorLines(CloseAndReadLog()),
              std::vector<std::string>{"huge.bin: " + m_client + "/huge.bin: File too large"});
}

// Written entries wait for their turn as open files: a low limit of descriptors makes
// them wait in fewer numbers, never fail.
TEST_F(ArchiveExtraction, LowDescriptorLimitStillExtractsManyEntries) {
    // One 4 MiB entry comes first, so the 600 small entries behind it are written ahead and must
    // wait. Under 64 descriptors all 601 still report.
    std::vector<ZipEntry> entries = {{"first.bin", SampleData(4u << 20, 80)}};
    for (unsigned i = 0; i < 600; ++i) {
        entries.push_back({"small" + std::to_string(i) + ".txt", std::to_string(i)});
    }
    WriteTestZip(m_archive, entries);
    ASSERT_EQ(ExtractWithDescriptorLimit(64), 1);
    EXPECT_EQ(ExtractionCounts(TakeReports()).size(), entries.size());
    EXPECT_EQ(ReadFileBytes(m_client + "/small599.txt"), "599");
}

// Entries are written without a name until their turn: none of them, whatever it is
// called, can meet a file the extraction makes for another.
TEST_F(ArchiveExtraction, EntriesNamedLikeTemporaryFilesArriveWhole) {
    std::vector<ZipEntry> entries;
    for (unsigned i = 1; i <= 12; ++i) {
        // The names look like the extraction's own temporary files, and every third one lies in
        // data/. Odd i gives 1 MiB + i bytes, even i gives 5 + i bytes, and each is followed by a
        // 300000-byte file.
        const std::string name = i % 3 == 0 ? "data/.velkar-" + std::to_string(i) + ".part"
                                            : ".velkar-" + std::to_string(i) + ".part";
        entries.push_back({name, SampleData(i % 2 ? (1u << 20) + i : 5 + i, 30 + i)});
        entries.push_back({"big" + std::to_string(i) + ".bin", SampleData(300000, 50 + i)});
    }
    entries.insert(entries.begin(), {"data/", ""});
    WriteTestZip(m_archive, entries);
    ASSERT_EQ(Extract(), 1);
    std::vector<std::string> expected;
    for (const ZipEntry& entry : entries) {
        // The folder entry is listed without its slash, so the expected listing holds 24 files
        // plus "data".
        expected.push_back(entry.name.ends_with('/') ? entry.name.substr(0, entry.name.size() - 1) : entry.name);
        if (!entry.name.ends_with('/')) {
            EXPECT_EQ(ReadFileBytes(m_client + "/" + entry.name), entry.data) << entry.name;
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListTree(m_client), expected);
}

// A run ended by a kill leaves what it wrote under the archive's names, and nothing else.
TEST_F(ArchiveExtraction, KilledRunLeavesOnlyNamesOfTheArchive) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer cannot run the extraction's threads in a forked child";
#endif
    std::vector<ZipEntry> entries;
    // There are 64 stored entries of 4 MiB, each filled with its own index byte.
    for (unsigned i = 0; i < 64; ++i) {
        entries.push_back({"part" + std::to_string(i) + ".bin", std::string(4u << 20, static_cast<char>(i)), true});
    }
    WriteTestZip(m_archive, entries);
    // On a busy machine the workers can finish every entry before the child's own thread
    // runs again to kill it: such a run shows nothing and is made again.
    std::vector<std::string> left;
    // There are up to five attempts, and another is made only while the last one left every entry,
    // which means the kill came too late.
    for (int attempt = 0; attempt < 5 && (attempt == 0 || left.size() == entries.size()); ++attempt) {
        ResetClient();
        // In the child, the extraction runs on a detached thread, and the child's own thread kills
        // the process as soon as the client folder holds anything.
        const int status = RunInChild([&] {
            std::thread([&] { Extract(); }).detach();
            while (ListTree(m_client).empty()) {
                std::this_thread::yield();
            }
            ::raise(SIGKILL);
            return 0;
        });
        EXPECT_EQ(status, -1);  // killed, not ended
        left = ListTree(m_client);
        // Every name left must be an entry's name: no temporary or partial name may remain.
        for (const std::string& name : left) {
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                    [&](const ZipEntry& entry) { return entry.name == name; }))
                << name;
        }
    }
    // At least one attempt must have been killed before the last entry was written.
    EXPECT_LT(left.size(), entries.size()) << "no run was killed before its end";
}

}  // namespace

/*
 * Tests the archive download across simulated launcher runs against a local ArchiveServer. Each
 * check looks at three things: the bytes in vk.zip, the Range and If-Range headers the server
 * recorded, and the text saved in tempdownload.dat. The fixture points the install folders at a
 * temporary directory and builds a 1 MiB archive. Run models one launch: load state, transfer,
 * save state, so consecutive Run calls behave like consecutive launches sharing the files on disk.
 * Server knobs such as drop, stall, error status and range limits stay set until a test resets
 * them, so the tests restore them before the next run.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "install/resume/ResumeState.h"
#include "support/ArchiveServer.h"
#include "support/DownloadRun.h"
#include "support/LogFile.h"
#include "support/SameBytes.h"
#include "support/TestLauncherContext.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

namespace {

// 1 MiB archive; kHalf is 524288, the usual interruption point, so a resumed request reads
// "bytes=524288-".
constexpr std::size_t kSize = 1024 * 1024;
constexpr std::int64_t kHalf = kSize / 2;
// A quoted strong ETag; the resume tests expect it echoed back verbatim as If-Range.
const std::string kEtag = "\"v1\"";

class ArchiveTransferTest : public ::testing::Test {
protected:
    // Folders must be settled before anything builds archive or state paths. The second argument
    // of MakeArchiveBytes varies between tests (2, 3, 4) wherever a test needs an archive whose
    // bytes differ from this one.
    void SetUp() override {
        TestLauncherContext::Get().SettleFolders(m_install.Path());
        m_archive = MakeArchiveBytes(kSize, 1);
        m_server.SetArchive(m_archive, kEtag);
    }

    // Must be called before Run(m_url), since m_url is empty until now; tests that add their own
    // routes start the server themselves after registering them.
    std::string Start() {
        m_server.Start();
        m_url = m_server.ArchiveUrl();
        return m_url;
    }

    // One launcher run: the state loaded at the start, the transfer, the save at the close.
    DownloadRunResult Run(const std::string& url, long stallSeconds = ArchiveTransfer::kStallSeconds) {
        // The state saved at the end of this run is what BeginLauncherRun loads in the next one,
        // so dropping the save would make every run start from scratch.
        BeginLauncherRun();
        const DownloadRunResult run = TransferArchive(url, stallSeconds);
        CGameRemoteConfig::GetInstance()->SaveDownloadState();
        return run;
    }

    // A first run that the server cuts off after `bytes`.
    void RunInterruptedAt(std::int64_t bytes) {
        // The drop is cleared right after the run, so only this first run is cut off. The checks
        // pin the exact partial file, 524288 bytes for kHalf, that the resume tests then build on.
        m_server.SetDropAfter(bytes);
        const DownloadRunResult run = Run(m_url);
        m_server.SetDropAfter(-1);
        ASSERT_EQ(run.outcome, ArchiveTransfer::TRANSFER_FAILED);
        ASSERT_EQ(run.result, CURLE_PARTIAL_FILE);
        ASSERT_TRUE(SameBytes(OnDisk(), m_archive.substr(0, bytes)));
    }

    std::string ArchivePath() const { return m_install.Path() + "/vk.zip"; }
    std::string StatePath() const { return m_install.Path() + "/tempdownload.dat"; }
    std::string OnDisk() const { return ReadFileBytes(ArchivePath()); }
    // Range header of the newest archive request; an empty string means no Range was sent, i.e. a
    // download from byte 0.
    std::string LastRange() const { return m_server.ArchiveRequests().back().range; }

    TempDir m_install;
    ArchiveServer m_server;
    std::string m_archive;
    std::string m_url;
};

}  // namespace

// A full download saves offset and totalSize both equal to 1048576, the SHA-256 of the URL and the
// ETag, one key=value per line in this order.
TEST_F(ArchiveTransferTest, FreshDownloadWritesTheArchiveAndItsIdentity) {
    Start();
    const DownloadRunResult run = Run(m_url);
    EXPECT_EQ(run.outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_EQ(run.status, 200);
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive));
    EXPECT_EQ(LastRange(), "");
    EXPECT_EQ(g_szDownloadProgress, "100%");
    EXPECT_EQ(ReadFileBytes(StatePath()), fmt::format("offset={0}\ntotalSize={0}\nurlSha256={1}\nvalidator={2}\n",
                                                      kSize, HashDownloadUrl(m_url), kEtag));
}

// Leftover bytes with no saved state are not resumed from: the 1000 junk bytes are replaced, not
// appended to.
TEST_F(ArchiveTransferTest, FreshDownloadStartsFromAnEmptyFile) {
    Start();
    WriteFileBytes(ArchivePath(), std::string(1000, 'j'));
    EXPECT_EQ(Run(m_url).outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive));
}

// After a cut at 524288 the second run asks for "bytes=524288-" with If-Range "v1", gets 206, and
// logs the resume as 524288/1048576.
TEST_F(ArchiveTransferTest, InterruptedDownloadResumesWithRangeAndIfRange) {
    Start();
    RunInterruptedAt(kHalf);
    const DownloadRunResult run = Run(m_url);
    EXPECT_EQ(run.outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_EQ(run.status, 206);
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive));
    const ArchiveServer::Seen resumed = m_server.ArchiveRequests().back();
    EXPECT_EQ(resumed.range, fmt::format("bytes={}-", kHalf));
    EXPECT_EQ(resumed.ifRange, kEtag);
    EXPECT_NE(CloseAndReadLog().find(fmt::format("] 断点续传开始: {}/{}\n", kHalf, kSize)), std::string::npos);
}

// Without a usable validator the download still resumes, without If-Range: the answer's
// total must then match the saved one.
TEST_F(ArchiveTransferTest, ValidatorSentBackIsTheOneTheServerGave) {
    // Traces of the table: a strong ETag is sent back; with no ETag, or only a weak W/ one,
    // Last-Modified is sent instead; a weak ETag alone or nothing at all sends no If-Range, yet
    // the Range is still asked for.
    struct Case {
        const char* etag;
        const char* lastModified;
        const char* ifRange;  // empty: none sent
    };
    const std::vector<Case> cases = {
        {"\"strong\"", "Wed, 21 Oct 2015 07:28:00 GMT", "\"strong\""},
        {"", "Wed, 21 Oct 2015 07:28:00 GMT", "Wed, 21 Oct 2015 07:28:00 GMT"},
        {"W/\"weak\"", "Wed, 21 Oct 2015 07:28:00 GMT", "Wed, 21 Oct 2015 07:28:00 GMT"},
        {"W/\"weak\"", "", ""},
        {"", "", ""},
    };
    Start();
    for (const Case& c : cases) {
        // Both files go each round so every case starts from its own interrupted run; the server's
        // request log keeps growing, so back() is this round's last request.
        std::filesystem::remove(ArchivePath());
        std::filesystem::remove(StatePath());
        m_server.SetArchive(m_archive, c.etag, c.lastModified);
        RunInterruptedAt(kHalf);
        EXPECT_EQ(Run(m_url).outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED) << c.etag;
        EXPECT_TRUE(SameBytes(OnDisk(), m_archive)) << c.etag;
        const ArchiveServer::Seen last = m_server.ArchiveRequests().back();
        EXPECT_EQ(last.ifRange, c.ifRange) << c.etag;
        EXPECT_EQ(last.range, fmt::format("bytes={}-", kHalf)) << c.etag;
    }
}

// Error answers never write their HTML bodies into the archive; the partial file survives and the
// next run finishes it. Only 416 makes that next run drop the partial and start over.
TEST_F(ArchiveTransferTest, RejectedAnswersNeverReachTheArchive) {
    struct Case {
        int status;
        const char* body;
        bool nextRunResumes;
    };
    const std::vector<Case> cases = {
        {404, "<html><body>404 Not Found</body></html>", true},
        {403, "<html>forbidden</html>", true},
        {503, "<html>try later</html>", true},
        {204, "", true},
        {416, "<html>range not satisfiable</html>", false},
    };
    Start();
    for (const Case& c : cases) {
        // Partial 0 means no interrupted run first, so the rejected answer must leave nothing
        // behind.
        for (const std::int64_t partial : {std::int64_t{0}, kHalf}) {
            std::filesystem::remove(ArchivePath());
            std::filesystem::remove(StatePath());
            if (partial) {
                RunInterruptedAt(partial);
            }
            m_server.SetErrorStatus(c.status, c.body);
            const DownloadRunResult rejected = Run(m_url);
            // Status 0 switches error answers off before the recovery run.
            m_server.SetErrorStatus(0);
            EXPECT_EQ(rejected.outcome, ArchiveTransfer::TRANSFER_FAILED) << c.status;
            EXPECT_EQ(rejected.status, c.status);
            EXPECT_TRUE(SameBytes(OnDisk(), m_archive.substr(0, partial))) << c.status << " after " << partial;

            EXPECT_EQ(Run(m_url).outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED) << c.status;
            EXPECT_TRUE(SameBytes(OnDisk(), m_archive)) << c.status << " after " << partial;
            // For example 503 after 524288 bytes expects "bytes=524288-" next, while 416 after
            // 524288 bytes expects no Range.
            const bool resumes = partial && c.nextRunResumes;
            EXPECT_EQ(LastRange(), resumes ? fmt::format("bytes={}-", partial) : "") << c.status;
        }
    }
}

// A state with offset 1048576 and total 0 is not treated as complete, so the run asks
// "bytes=1048576-". The server's 416 is a failed outcome although curl itself returns CURLE_OK,
// and the full file is left untouched.
TEST_F(ArchiveTransferTest, OffsetPastTheServersArchiveFailsWith416AndTheNextRunStartsOver) {
    Start();
    WriteFileBytes(ArchivePath(), m_archive);
    WriteFileBytes(StatePath(), FormatResumeState(kSize, 0, HashDownloadUrl(m_url), kEtag));
    const DownloadRunResult rejected = Run(m_url);
    EXPECT_EQ(rejected.outcome, ArchiveTransfer::TRANSFER_FAILED);
    EXPECT_EQ(rejected.result, CURLE_OK);
    EXPECT_EQ(rejected.status, 416);
    EXPECT_EQ(LastRange(), fmt::format("bytes={}-", kSize));
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive));

    // The 416 leaves the saved state unusable, so this run downloads from byte 0 again.
    EXPECT_EQ(Run(m_url).outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_EQ(LastRange(), "");
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive));
}

// Request 0 is the interrupted first run, request 1 the ranged resume answered with a full 200,
// request 2 a fresh request with no Range issued within the same run; exactly three requests are
// expected.
TEST_F(ArchiveTransferTest, ServerIgnoringRangesRestartsTheFileInTheSameRun) {
    Start();
    RunInterruptedAt(kHalf);
    m_server.SetIgnoreRanges(true);
    const DownloadRunResult run = Run(m_url);
    EXPECT_EQ(run.outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_EQ(run.status, 200);
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive));
    const std::vector<ArchiveServer::Seen> requests = m_server.ArchiveRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].range, fmt::format("bytes={}-", kHalf));
    EXPECT_EQ(requests[2].range, "");
}

// The changed archive is 4096 bytes longer with ETag "v2". Whether the server answers the If-Range
// with a full 200 or ignores it, the run's last request carries no Range. Each round uses its own
// folder and server so nothing carries over.
TEST_F(ArchiveTransferTest, ArchiveChangedOnTheServerIsDownloadedAnew) {
    const std::string changed = MakeArchiveBytes(kSize + 4096, 2);
    for (const bool serverHonoursIfRange : {true, false}) {
        TempDir install;
        TestLauncherContext::Get().SettleFolders(install.Path());
        ArchiveServer server;
        server.SetArchive(m_archive, kEtag);
        // Start returns the base address; the archive is served at /vk.zip.
        const std::string url = server.Start() + "/vk.zip";
        server.SetDropAfter(kHalf);
        ASSERT_EQ(Run(url).outcome, ArchiveTransfer::TRANSFER_FAILED);
        server.SetDropAfter(-1);

        server.SetArchive(changed, "\"v2\"");
        server.SetIgnoreIfRange(!serverHonoursIfRange);
        const DownloadRunResult run = Run(url);
        EXPECT_EQ(run.outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED) << serverHonoursIfRange;
        EXPECT_TRUE(SameBytes(ReadFileBytes(install.Path() + "/vk.zip"), changed)) << serverHonoursIfRange;
        EXPECT_EQ(server.ArchiveRequests().back().range, "") << serverHonoursIfRange;
    }
}

// Adding a query changes the URL hash saved in the state, so the partial from the old address is
// not resumed even though the ETag matches.
TEST_F(ArchiveTransferTest, ArchiveBehindAnotherAddressIsDownloadedAnew) {
    Start();
    RunInterruptedAt(kHalf);
    const std::string changed = MakeArchiveBytes(kSize, 3);
    m_server.SetArchive(changed, kEtag);
    EXPECT_EQ(Run(m_url + "?version=2").outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_EQ(LastRange(), "");
    EXPECT_TRUE(SameBytes(OnDisk(), changed));
}

// How the saved state and file combine. A file shorter or longer than the offset, but within the
// total, resumes from the file's own length (262144, 786432). A file beyond the archive size, an
// empty or missing file, a missing hash or a foreign hash starts over. Without a validator a saved
// total is required, and it must not be below the file size. A validator holding a control
// character, or an overlong first line, discards the state. Unparsable or negative numbers still
// resume from the file length.
TEST_F(ArchiveTransferTest, SavedStateAndFileOnDiskMustAgreeBeforeAResume) {
    Start();
    const std::string hash = HashDownloadUrl(m_url);
    const std::int64_t quarter = kSize / 4;
    const std::int64_t threeQuarters = 3 * kSize / 4;
    struct Case {
        const char* what;
        std::string state;
        // Length of the archive prefix written to disk; -1 writes no file.
        std::int64_t fileBytes;  // of the archive; -1: no file
        std::string extraBytes;  // after them
        std::int64_t resumeFrom;  // 0: no range asked for
    };
    const std::vector<Case> cases = {
        {"state and file agree", FormatResumeState(kHalf, kSize, hash, kEtag), kHalf, "", kHalf},
        {"file shorter than the offset", FormatResumeState(kHalf, kSize, hash, kEtag), quarter, "", quarter},
        {"file longer than the offset", FormatResumeState(kHalf, kSize, hash, kEtag), threeQuarters, "",
         threeQuarters},
        {"file missing", FormatResumeState(kHalf, kSize, hash, kEtag), -1, "", 0},
        {"empty file", FormatResumeState(kHalf, kSize, hash, kEtag), 0, "", 0},
        {"file longer than the archive", FormatResumeState(kHalf, kSize, hash, kEtag), kSize, "junk", 0},
        {"complete by offset, file short", FormatResumeState(kSize, kSize, hash, kEtag), kHalf, "", kHalf},
        {"state of an older launcher", FormatResumeState(kHalf, kSize, "", ""), kHalf, "", 0},
        {"state of another address", FormatResumeState(kHalf, kSize, HashDownloadUrl(m_url + "x"), kEtag),
         kHalf, "", 0},
        {"state without validator", FormatResumeState(kHalf, kSize, hash, ""), kHalf, "", kHalf},
        {"state without validator or total", FormatResumeState(kHalf, 0, hash, ""), kHalf, "", 0},
        {"state without validator, total smaller than the file", FormatResumeState(kHalf, kHalf - 1, hash, ""),
         kHalf, "", 0},
        {"validator with a control character",
         FormatResumeState(kHalf, kSize, hash, "") + "validator=\"v1\"\rX-Injected: 1\n", kHalf, "", 0},
        {"garbage numbers", "offset=abc\ntotalSize=-x\nurlSha256=" + hash + "\nvalidator=" + kEtag + "\n",
         kHalf, "", kHalf},
        {"negative offset", FormatResumeState(-5, kSize, hash, kEtag), kHalf, "", kHalf},
        {"first line too long", std::string(120, 'o') + "\n" + FormatResumeState(kHalf, kSize, hash, kEtag),
         kHalf, "", 0},
        {"no state file", "", kHalf, "", 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(ArchivePath());
        std::filesystem::remove(StatePath());
        if (!c.state.empty()) {
            WriteFileBytes(StatePath(), c.state);
        }
        if (c.fileBytes >= 0) {
            WriteFileBytes(ArchivePath(), m_archive.substr(0, c.fileBytes) + c.extraBytes);
        }
        EXPECT_EQ(Run(m_url).outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED) << c.what;
        EXPECT_EQ(LastRange(), c.resumeFrom ? fmt::format("bytes={}-", c.resumeFrom) : "") << c.what;
        EXPECT_TRUE(SameBytes(OnDisk(), m_archive)) << c.what;
        // Whatever the state file held, any If-Range sent is empty or exactly the ETag, so
        // injected text never reaches a request header.
        for (const ArchiveServer::Seen& seen : m_server.ArchiveRequests()) {
            EXPECT_TRUE(seen.ifRange.empty() || seen.ifRange == kEtag) << c.what << ": " << seen.ifRange;
        }
    }
}

// Matching offset, total, hash, ETag and file length make the run report ARCHIVE_COMPLETE without
// contacting the server.
TEST_F(ArchiveTransferTest, CompleteArchiveOnDiskNeedsNoRequest) {
    Start();
    WriteFileBytes(ArchivePath(), m_archive);
    WriteFileBytes(StatePath(), FormatResumeState(kSize, kSize, HashDownloadUrl(m_url), kEtag));
    EXPECT_EQ(Run(m_url).outcome, ArchiveTransfer::ARCHIVE_COMPLETE);
    EXPECT_TRUE(m_server.ArchiveRequests().empty());
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive));
}

// 3e9 exceeds 2^31 and 5e9 exceeds 2^32, so the Range must carry the full 64-bit number.
// resize_file makes sparse files of that length without writing data. The outcome is ignored
// because the server's archive is far smaller.
TEST_F(ArchiveTransferTest, LargeOffsetsAreAskedForExactly) {
    Start();
    for (const std::int64_t offset : {std::int64_t{3'000'000'000}, std::int64_t{5'000'000'000}}) {
        WriteFileBytes(ArchivePath(), "");
        std::filesystem::resize_file(ArchivePath(), static_cast<std::uintmax_t>(offset));
        WriteFileBytes(StatePath(), FormatResumeState(offset, 6'000'000'000, HashDownloadUrl(m_url), kEtag));
        Run(m_url);
        EXPECT_EQ(LastRange(), fmt::format("bytes={}-", offset));
        EXPECT_EQ(m_server.ArchiveRequests().back().ifRange, kEtag);
    }
}

// Routes are added before the server starts. A relative redirect is followed; redirects to ftp or
// file schemes fail with CURLE_UNSUPPORTED_PROTOCOL; a self-redirect ends in
// CURLE_TOO_MANY_REDIRECTS. Failed cases must leave an empty archive file.
TEST_F(ArchiveTransferTest, RedirectsAreFollowedOverHttpOnly) {
    httplib::Server& routes = m_server.Loopback().Server();
    routes.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/vk.zip");
    });
    routes.Get("/to-ftp", [this](const httplib::Request&, httplib::Response& response) {
        // Replaces the leading "http" of the archive URL with "ftp", same host, port and path.
        response.set_redirect("ftp" + m_server.ArchiveUrl().substr(4));
    });
    routes.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/passwd");
    });
    routes.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/loop");
    });
    const std::string base = m_server.Start();
    struct Case {
        const char* path;
        CURLcode result;
    };
    for (const Case& c : {Case{"/moved", CURLE_OK}, Case{"/to-ftp", CURLE_UNSUPPORTED_PROTOCOL},
                          Case{"/to-file", CURLE_UNSUPPORTED_PROTOCOL},
                          Case{"/loop", CURLE_TOO_MANY_REDIRECTS}}) {
        std::filesystem::remove(ArchivePath());
        std::filesystem::remove(StatePath());
        const DownloadRunResult run = Run(base + c.path);
        EXPECT_EQ(run.result, c.result) << c.path;
        EXPECT_TRUE(SameBytes(OnDisk(), c.result == CURLE_OK ? m_archive : "")) << c.path;
    }
}

// With a 1-second stall limit the run must give up with CURLE_OPERATION_TIMEDOUT well inside 20
// seconds, keeping the 524288 bytes received, and the next run resumes from them.
TEST_F(ArchiveTransferTest, StalledTransferFailsAndTheNextRunResumes) {
    Start();
    m_server.SetStallAfter(kHalf);
    const auto before = std::chrono::steady_clock::now();
    const DownloadRunResult stalled = Run(m_url, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
    EXPECT_EQ(stalled.outcome, ArchiveTransfer::TRANSFER_FAILED);
    EXPECT_EQ(stalled.result, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive.substr(0, kHalf)));

    m_server.SetStallAfter(-1);
    EXPECT_EQ(Run(m_url).outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_EQ(LastRange(), fmt::format("bytes={}-", kHalf));
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive));
}

// Partial answers without a total, or ending before the archive does, are taken when they
// fit the saved archive; the run asks on until the archive is whole.
TEST_F(ArchiveTransferTest, ShortOrTotallessRangesCompleteTheArchiveInOneRun) {
    struct Case {
        const char* what;
        const char* etag;
        bool unknownTotal;
        std::int64_t maxRange;
        std::size_t requests;  // of the second run
        bool resumes;
    };
    // 131072 bytes; with ranges capped at that length, completing from 524288 needs requests at
    // 524288, 655360, 786432 and 917504 (kSize - kEighth).
    constexpr std::int64_t kEighth = kSize / 8;
    const std::vector<Case> cases = {
        {"total unknown", "\"v1\"", true, -1, 1, true},
        {"ranges end early", "\"v1\"", false, kEighth, 4, true},
        {"both", "\"v1\"", true, kEighth, 4, true},
        {"ranges end early, no validator", "", false, kEighth, 4, true},
        // Nothing then ties the answer to the saved archive: the file starts over.
        {"total unknown, no validator", "", true, -1, 2, false},
    };
    Start();
    for (const Case& c : cases) {
        std::filesystem::remove(ArchivePath());
        std::filesystem::remove(StatePath());
        m_server.SetArchive(m_archive, c.etag);
        // The knobs are reset before the first run so the partial file is always made from normal
        // answers.
        m_server.SetUnknownTotalInRanges(false);
        m_server.SetMaxRangeLength(-1);
        RunInterruptedAt(kHalf);
        m_server.SetUnknownTotalInRanges(c.unknownTotal);
        m_server.SetMaxRangeLength(c.maxRange);
        const std::size_t before = m_server.ArchiveRequests().size();
        const DownloadRunResult run = Run(m_url);
        EXPECT_EQ(run.outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED) << c.what;
        EXPECT_TRUE(SameBytes(OnDisk(), m_archive)) << c.what;
        const std::vector<ArchiveServer::Seen> requests = m_server.ArchiveRequests();
        ASSERT_EQ(requests.size() - before, c.requests) << c.what;
        EXPECT_EQ(requests[before].range, fmt::format("bytes={}-", kHalf)) << c.what;
        // One request means the single resume from kHalf; otherwise the last request starts at
        // 917504. The no-validator, unknown-total case instead ends with a request without Range.
        const std::int64_t lastFrom = c.requests == 1 ? kHalf : kSize - kEighth;
        EXPECT_EQ(requests.back().range, c.resumes ? fmt::format("bytes={}-", lastFrom) : "") << c.what;
        // The first 30 characters cover the offset and the start of totalSize, so both must be
        // saved as 1048576 once the archive is whole.
        EXPECT_EQ(ReadFileBytes(StatePath()).substr(0, 30),
                  fmt::format("offset={0}\ntotalSize={0}\n", kSize).substr(0, 30))
            << c.what;
    }
}

// Without validators the resume goes out with no If-Range; the answer's total, 1052672, does not
// match the saved 1048576, so the same run restarts with a second request without Range.
TEST_F(ArchiveTransferTest, WithoutValidatorsAnArchiveOfAnotherSizeStartsOver) {
    Start();
    m_server.SetArchive(m_archive, "");
    RunInterruptedAt(kHalf);
    const std::string changed = MakeArchiveBytes(kSize + 4096, 4);
    m_server.SetArchive(changed, "");
    const std::size_t before = m_server.ArchiveRequests().size();
    EXPECT_EQ(Run(m_url).outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_TRUE(SameBytes(OnDisk(), changed));
    const std::vector<ArchiveServer::Seen> requests = m_server.ArchiveRequests();
    ASSERT_EQ(requests.size() - before, 2u);
    EXPECT_EQ(requests[before].range, fmt::format("bytes={}-", kHalf));
    EXPECT_EQ(requests[before].ifRange, "");
    EXPECT_EQ(requests.back().range, "");
}

// A folder in the resume state's place cannot be written or read: the cause is logged and
// the archive still comes, whole, on every run.
TEST_F(ArchiveTransferTest, FolderInTheResumeStatesPlaceIsLoggedAndTheArchiveStillComes) {
    Start();
    std::filesystem::create_directory(StatePath());
    RunInterruptedAt(kHalf);
    const DownloadRunResult run = Run(m_url);
    EXPECT_EQ(run.outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_EQ(LastRange(), "");
    EXPECT_TRUE(SameBytes(OnDisk(), m_archive));
    EXPECT_TRUE(std::filesystem::is_directory(StatePath()));
    EXPECT_NE(CloseAndReadLog().find("][" + StatePath() + ": Is a directory]\n"), std::string::npos);
}

/*
 * Exercises the remote configuration fetch against a loopback server. It covers how bodies,
 * delivered in chosen pieces, become pairs in g_mapRemoteConfig, and which HTTP outcomes make the
 * fetch fail. It also covers the limits the fetch shares with the archive download on protocols,
 * redirects, body size and time. Each fixture test registers its routes and only then starts the
 * server, which also points the launcher's host at it; TearDown clears that host. A failure is
 * seen in three places: RunConfigurationStep's result, the progress calls the RecordingWindow
 * captured, and the log line with libcurl's result code and the HTTP status.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "install/config/RemoteConfig.h"
#include "install/config/RemoteConfigResponse.h"
#include "platform/CurlSetup.h"
#include "settings/ServerHostForTests.h"
#include "support/ConfigEndpoint.h"
#include "support/HangingServer.h"
#include "support/LogFile.h"
#include "support/RecordingWindow.h"
#include "support/ReportCalls.h"
#include "testkit/LoopbackServer.h"

namespace {

using Config = std::map<std::string, std::string>;

// The progress calls one failed fetch makes, with the message shown to the user; failing tests
// compare the window's record against this, once per failed fetch.
const std::vector<ProgressRequest> kFailureReport = FailureCalls("更新失败,请检查网络");

// Serves the configuration as the given pieces, each written and sent on its own so that
// the client receives them in separate reads.
void ServePieces(httplib::Response& res, std::vector<std::string> pieces) {
    // Each piece goes out as its own chunked write, and the 20 ms pause keeps two pieces from
    // arriving in one read, which the split-character case depends on.
    res.set_chunked_content_provider(
        "text/plain", [pieces = std::move(pieces)](std::size_t, httplib::DataSink& sink) {
            for (const std::string& piece : pieces) {
                sink.write(piece.data(), piece.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            sink.done();
            return true;
        });
}

class RemoteConfigFetch : public ::testing::Test {
protected:
    void TearDown() override { SetServerHostForTests(""); }

    // The routes are all set: their request threads start after them.
    void StartServer() { SetServerHostForTests(m_server.Start()); }

    void Answer(const std::string& body) {
        m_server.Server().Get(kConfigPath, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/plain");
        });
        StartServer();
    }

    LoopbackServer m_server{};
    RecordingWindow m_window;
};

}  // namespace

// The expected maps encode the parser's rules. A line splits at its first '=' and a second '='
// ends the value, so "k=a=b" gives k="a". The first occurrence of a key wins. A line without '='
// is skipped only as the first line; later, like an empty line, it ends the parse. A zero byte
// ends the body, and a CR before the LF stays in the value.
TEST_F(RemoteConfigFetch, BodiesParseByTheLineRules) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        Config expected;
    };
    const std::string snow = "\xE9\x9B\xAA";  // one three-byte character
    const std::vector<Case> cases = {
        {"empty", {""}, {}},
        {"two pairs, no final line feed", {"EntryUrl=http://a/\nClientVersion=1.0"},
         {{"EntryUrl", "http://a/"}, {"ClientVersion", "1.0"}}},
        {"final line feed", {"a=1\nb=2\n"}, {{"a", "1"}, {"b", "2"}}},
        {"CRLF keeps the carriage return", {"ClientVersion=1.0.0.2\r\nk=a=b\r\n"},
         {{"ClientVersion", "1.0.0.2\r"}, {"k", "a"}}},
        {"duplicate keys: first wins, even empty", {"k=1\nk=2\ne=\ne=2"},
         {{"k", "1"}, {"e", ""}}},
        {"second equals cuts the value", {"a=b=c\n=v\n k = x "},
         {{"a", "b"}, {"", "v"}, {" k ", " x "}}},
        {"line 0 without equals is skipped", {"# Velkar config\na=1\nb=2"},
         {{"a", "1"}, {"b", "2"}}},
        {"later line without equals ends the parse", {"a=1\ncomment\nb=2"}, {{"a", "1"}}},
        {"empty line ends the parse", {"a=1\n\nb=2"}, {{"a", "1"}}},
        {"keys are case-sensitive", {"entryurl=x"}, {{"entryurl", "x"}}},
        {"character split across chunks", {"EntryUrl=" + snow.substr(0, 1), snow.substr(1) + "\n"},
         {{"EntryUrl", snow}}},
        {"zero byte ends the body", {std::string("a=1\nb=2\0c=3\n", 12), "d=4"},
         {{"a", "1"}, {"b", "2"}}},
    };
    // Owned with the route: the server's threads may outlive this body's locals.
    struct Served {
        std::mutex mutex;
        std::vector<std::string> pieces;
    };
    // Shared ownership keeps the pieces alive for handler calls that may run after this body
    // returns; the mutex orders the loop's swaps against the handler's reads.
    const auto served = std::make_shared<Served>();
    m_server.Server().Get(kConfigPath, [served](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(served->mutex);
        ServePieces(res, served->pieces);
    });
    StartServer();
    for (const Case& c : cases) {
        {
            std::lock_guard lock(served->mutex);
            served->pieces = c.pieces;
        }
        // The server starts once and only the pieces change, so the map is cleared to leave just
        // this case's pairs.
        g_mapRemoteConfig.clear();
        EXPECT_TRUE(RunConfigurationStep()) << c.name;
        EXPECT_EQ(g_mapRemoteConfig, c.expected) << c.name;
    }
    EXPECT_TRUE(m_window.Performed().empty());
}

// After the clear, the getters must give empty strings without inserting keys; an operator[]
// lookup would leave entries and fail the last check.
TEST_F(RemoteConfigFetch, GettersAnswerTheValueOrEmptyAndInsertNothing) {
    CGameRemoteConfig& config = *CGameRemoteConfig::GetInstance();
    Answer("EntryUrl=http://page/index.html\nCustomParameters=--x y\n");
    ASSERT_TRUE(RunConfigurationStep());
    EXPECT_EQ(config.GetEntryUrl(), "http://page/index.html");
    EXPECT_EQ(config.GetCustomParameters(), "--x y");

    g_mapRemoteConfig.clear();
    EXPECT_EQ(config.GetEntryUrl(), "");
    EXPECT_EQ(config.GetCustomParameters(), "");
    EXPECT_TRUE(g_mapRemoteConfig.empty());
}

TEST_F(RemoteConfigFetch, RedirectEndingIn200IsAccepted) {
    m_server.Server().Get(kConfigPath, [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/moved.php");
    });
    m_server.Server().Get("/moved.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("EntryUrl=moved", "text/plain");
    });
    StartServer();
    EXPECT_TRUE(RunConfigurationStep());
    EXPECT_EQ(g_mapRemoteConfig, (Config{{"EntryUrl", "moved"}}));
}

TEST_F(RemoteConfigFetch, ErrorStatusFailsWithLogAndFailureReport) {
    // Atomic and shared with the handler, which runs on a server thread.
    const auto status = std::make_shared<std::atomic<int>>(0);
    m_server.Server().Get(kConfigPath, [status](const httplib::Request&, httplib::Response& res) {
        res.status = status->load();
        res.set_content("EntryUrl=from-an-error-page", "text/plain");
    });
    StartServer();
    // 204 fails like the error codes although it is a 2xx status, and no body is parsed even
    // though each carries a valid pair.
    for (const int answer : {404, 500, 204}) {
        *status = answer;
        EXPECT_FALSE(RunConfigurationStep()) << answer;
        EXPECT_TRUE(g_mapRemoteConfig.empty()) << answer;
    }
    std::vector<ProgressRequest> expected;
    for (int i = 0; i < 3; ++i) {
        expected.insert(expected.end(), kFailureReport.begin(), kFailureReport.end());
    }
    EXPECT_EQ(m_window.Performed(), expected);
    const std::string log = CloseAndReadLog();
    for (const char* line : {"[res:0, httpStatusCode:404]", "[res:0, httpStatusCode:500]",
                             "[res:0, httpStatusCode:204]"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_NE(log.find("[INFO][CGameRemoteConfig::InitRemoteConfig::"), std::string::npos);
    // The INFO line ends with the full request URL, so the base URL, the path and a line feed
    // appear together.
    EXPECT_NE(log.find(m_server.BaseUrl() + kConfigPath + "\n"), std::string::npos) << log;
}

TEST(RemoteConfigFetchFailure, NoServerFailsWithFailureReport) {
    RecordingWindow window;
    SetServerHostForTests(HangingServer::ClosedPortBaseUrl());
    EXPECT_FALSE(RunConfigurationStep());
    EXPECT_EQ(window.Performed(), kFailureReport);
    EXPECT_NE(CloseAndReadLog().find("[res:7, httpStatusCode:0]"), std::string::npos);
}

TEST(RemoteConfigFetchFailure, ServerThatNeverAnswersEndsInFailureReport) {
    HangingServer server;
    SetServerHostForTests(server.BaseUrl());
    RecordingWindow window;
    ConfigFetchLimits limits;
    // The server accepts but never answers; the one-second stall limit makes the fetch give up,
    // and one accepted connection shows it did not retry.
    limits.m_nStallSeconds = 1;
    EXPECT_FALSE(RunConfigurationStep(limits));
    EXPECT_EQ(server.AcceptedCount(), 1);
    EXPECT_EQ(window.Performed(), kFailureReport);
    EXPECT_NE(CloseAndReadLog().find("[res:28, httpStatusCode:0]"), std::string::npos);
}

TEST(RemoteConfigWrite, ChunksAppendRawBytesAndNoUserDataRefuses) {
    RemoteConfigResponse response;
    char first[] = "a=\xE9";
    char second[] = "\x9B\xAA";
    // The callback has libcurl's write shape: it appends size times nmemb raw bytes (1×3, then
    // 2×1) and returns that count, so a character split across calls is rejoined unchanged.
    EXPECT_EQ(CGameRemoteConfig::OnWriteConfigData(first, 1, 3, &response), 3u);
    EXPECT_EQ(CGameRemoteConfig::OnWriteConfigData(second, 2, 1, &response), 2u);
    EXPECT_EQ(response.m_strBody, "a=\xE9\x9B\xAA");
    // Returning 0, fewer bytes than offered, makes libcurl end the transfer with a write error.
    EXPECT_EQ(CGameRemoteConfig::OnWriteConfigData(first, 1, 3, nullptr), 0u);
}

// Both conversions leave UTF-8 unchanged and stop at the first zero byte, so "ab\0cd" gives "ab"
// and a leading zero gives "".
TEST(TextConversion, Utf8PassesUnchangedUpToTheFirstZero) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"更新已完成 ascii", "更新已完成 ascii"},
        {std::string("ab\0cd", 5), "ab"},
        {std::string("\0x", 2), ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CGameRemoteConfig::StringToCString(text), expected);
        EXPECT_EQ(CGameRemoteConfig::CStringToString(text), expected);
    }
}

// The fetch has the archive download's limits: http and https only, the same redirect cap,
// a body cap, a time limit.
TEST_F(RemoteConfigFetch, RedirectsStayOnHttpAndEndAtTheCap) {
    HangingServer ftp;
    // Replaces the leading "http" of the hanging server's URL with "ftp", so a redirect curl
    // followed would show up as an accepted connection.
    const std::string ftpTarget = "ftp" + ftp.BaseUrl().substr(4) + "/config";
    std::atomic<bool> toFtp = false;
    m_server.Server().Get(kConfigPath, [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(toFtp ? ftpTarget : "/loop");
    });
    m_server.Server().Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/loop");
    });
    StartServer();
    EXPECT_FALSE(RunConfigurationStep());
    const std::size_t loopRequests = m_server.Requests().size();
    // The first request plus one per followed redirect; the next redirect passes the cap and fails
    // the fetch, logged as res:47 after a 302.
    EXPECT_EQ(loopRequests, 1u + platform::kCurlMaxRedirects);

    toFtp = true;
    EXPECT_FALSE(RunConfigurationStep());
    // The last request of this fetch reached the server: nothing went on to the ftp port.
    ASSERT_TRUE(m_server.WaitForRequests(loopRequests + 1, 60000));
    EXPECT_EQ(ftp.AcceptedCount(), 0);
    // Stopped before the locals the handler captures by reference go out of scope.
    m_server.Stop();
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[res:47, httpStatusCode:302]"), std::string::npos) << log;
    EXPECT_NE(log.find("[res:1, httpStatusCode:302]"), std::string::npos) << log;
}

TEST_F(RemoteConfigFetch, BodyAboveOneMebibyteFailsTheFetch) {
    struct Case {
        std::size_t size;
        bool chunked;
        bool accepted;
    };
    const std::size_t cap = RemoteConfigResponse::kMaxBodySize;
    std::atomic<std::size_t> size = 0;
    std::atomic<bool> chunked = false;
    m_server.Server().Get(kConfigPath, [&](const httplib::Request&, httplib::Response& res) {
        // The prefix is 13 bytes, so each body is exactly size bytes. A body at the cap passes.
        // One byte over fails whether its length is announced or it comes in 64 KiB chunks, and
        // the write callback's refusal is logged with status 200.
        std::string body = "EntryUrl=big\n" + std::string(size - 13, 'x');
        if (!chunked) {
            res.set_content(body, "text/plain");
            return;
        }
        res.set_chunked_content_provider("text/plain", [body](std::size_t, httplib::DataSink& sink) {
            for (std::size_t at = 0; at < body.size(); at += 65536) {
                sink.write(body.data() + at, std::min<std::size_t>(65536, body.size() - at));
            }
            sink.done();
            return true;
        });
    });
    StartServer();
    for (const Case& c : {Case{cap, false, true}, Case{cap, true, true}, Case{cap + 1, false, false},
                          Case{cap + 1, true, false}, Case{64 * cap, true, false}}) {
        size = c.size;
        chunked = c.chunked;
        g_mapRemoteConfig.clear();
        EXPECT_EQ(RunConfigurationStep(), c.accepted) << c.size << " chunked " << c.chunked;
        EXPECT_EQ(g_mapRemoteConfig.count("EntryUrl"), c.accepted ? 1u : 0u) << c.size;
    }
    m_server.Stop();
    EXPECT_NE(CloseAndReadLog().find("[res:23, httpStatusCode:200]"), std::string::npos);
}

TEST_F(RemoteConfigFetch, TrickleThatNeverEndsFailsAtTheTimeLimit) {
    std::atomic<bool> stop = false;
    m_server.Server().Get(kConfigPath, [&stop](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&stop](std::size_t, httplib::DataSink& sink) {
            // One byte every 100 ms keeps data flowing, so the stall limit never fires and only
            // the two-second total limit ends the fetch, after the 200 headers came.
            while (!stop && sink.write("a", 1)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return false;
        });
    });
    StartServer();
    ConfigFetchLimits limits;
    limits.m_nTotalSeconds = 2;
    EXPECT_FALSE(RunConfigurationStep(limits));
    // Set before Stop, so the provider's loop ends and the server thread can finish.
    stop = true;
    m_server.Stop();
    EXPECT_NE(CloseAndReadLog().find("[res:28, httpStatusCode:200]"), std::string::npos);
}

/*
 * Tests WebLogger, which sends event and error reports as GET requests to the info and error
 * addresses. Each query starts with the machine identity and ends with the event or the escaped
 * message. The fixture starts a loopback server that answers every /api/ path and points the
 * built-in addresses at it through SetServerHostForTests. It then reads back the request targets
 * in arrival order. Later tests check that callers never wait on the network and that each
 * thread's reports keep their order. In a child process started from this same binary, they check
 * that pending reports get bounded time when the process ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "foundation/Logger.h"
#include "foundation/SystemFacilities.h"
#include "foundation/SystemInfo.h"
#include "foundation/WebLogger.h"
#include "settings/ServerHostForTests.h"
#include "support/HangingServer.h"
#include "support/LogFile.h"
#include "testkit/ChildRun.h"
#include "testkit/LoopbackServer.h"

using namespace std::chrono_literals;

namespace {

const std::string kUid = "0123456789abcdef0123456789abcdef01234567";
// Every report starts with this identity: the id, a fixed ditch_name, the MAC, and os_version with
// spaces as %20 and colons as %3A.
const std::string kIdentity = "client_uid=" + kUid + "&ditch_name=pelisand&mac=0A-BC-DE-F0-12-06&os_version=" +
                              "Version%20major%3A6%20minor%3A1%20build%3A0Test%20CPUphysical%20memory%3A8192%20MB"
                              "%20virtual%20memory%3A2047%20MB";

// A machine description with known texts.
SystemInfo KnownMachine() {
    // Built from a default SystemFacilities, then its identity texts are replaced so the expected
    // query does not depend on the machine.
    SystemInfo info{SystemFacilities()};
    info.m_strClientUid = kUid;
    info.m_strMac = "0A-BC-DE-F0-12-06";
    info.m_strOsVersion =
        "Version major:6 minor:1 build:0Test CPUphysical memory:8192 MB virtual memory:2047 MB";
    return info;
}

class WebLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.Server().Get(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/plain");
        });
        // Start returns the server's base address, and every built-in address now goes to it until
        // TearDown clears the host for later tests.
        SetServerHostForTests(m_server.Start());
    }
    void TearDown() override { SetServerHostForTests(""); }

    // Waits for `count` requests and answers them.
    std::vector<std::string> Received(std::size_t count) {
        // A timeout fails the check but still returns whatever arrived, so the comparison that
        // follows reports what is missing.
        EXPECT_TRUE(m_server.WaitForRequests(count, 60000)) << m_server.Requests().size();
        return m_server.Requests();
    }

    LoopbackServer m_server;
    SystemInfo m_info = KnownMachine();
};

std::string ValueOf(const std::string& target, const std::string& key) {
    const auto start = target.find("&" + key + "=");
    // Returns everything after "&key=" up to the end of the target, so it serves only the last
    // key, such as error_msg. The +2 skips the & and the =: for "&error_msg=ok" the value starts
    // 11 characters after the &.
    return start == std::string::npos ? "<missing>" : target.substr(start + key.size() + 2);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(WebLoggerTest, EventReportsCarryTheKeysInOrder) {
    // Known events add &ac= and their name, while UNZIP_FINISH, the unknown 42 and -1 still send a
    // report carrying only the identity.
    const std::pair<int, std::string> events[] = {
        {LOG_EVENT_CREATE, "&ac=create"},       {LOG_EVENT_DOWNLOAD_START, "&ac=download_start"},
        {LOG_EVENT_UNZIP_START, "&ac=unzip_start"}, {LOG_EVENT_UNZIP_FINISH, ""},
        {LOG_EVENT_GAME_START, "&ac=game_start"}, {42, ""},
        {-1, ""},
    };
    WebLogger logger(m_info);
    std::vector<std::string> expected;
    for (const auto& [event, part] : events) {
        logger.LogEvent(event);
        expected.push_back("/api/laucher_info.php?" + kIdentity + part);
    }
    // Comparing whole vectors also checks that the reports arrive in the order they were made.
    EXPECT_EQ(Received(expected.size()), expected);
}

TEST_F(WebLoggerTest, ErrorReportsEscapeOnlyTheMessage) {
    // Only the message is escaped: spaces, reserved characters such as & = / ? # + % , : and every
    // UTF-8 byte become uppercase %XX, so a message cannot add a key or end the query. An empty
    // message leaves error_msg empty.
    const std::pair<std::string, std::string> messages[] = {
        {"", ""},
        {"game unintall success", "game%20unintall%20success"},
        {"创建数据目录失败,错误id:5",
         "%E5%88%9B%E5%BB%BA%E6%95%B0%E6%8D%AE%E7%9B%AE%E5%BD%95%E5%A4%B1%E8%B4%A5%2C%E9%94%99%E8%AF%AFid%3A5"},
        {"a&b=c/d?e#f+g%h", "a%26b%3Dc%2Fd%3Fe%23f%2Bg%25h"},
    };
    WebLogger logger(m_info);
    std::vector<std::string> expected;
    for (const auto& [message, escaped] : messages) {
        logger.Log(message);
        expected.push_back("/api/laucher_error.php?" + kIdentity + "&error_msg=" + escaped);
    }
    EXPECT_EQ(Received(expected.size()), expected);
}

TEST_F(WebLoggerTest, FailedMachineTextsAreSentUnchanged) {
    m_info.m_strMac = "unkown";
    // SystemInfo's failure texts, "unkown" and an empty id, go out as they are, without
    // replacement or a skipped key.
    const std::string uids[] = {"unkown", ""};
    for (const auto& uid : uids) {
        m_info.m_strClientUid = uid;
        WebLogger(m_info).LogEvent(LOG_EVENT_CREATE);
    }
    const auto received = Received(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[0].starts_with("/api/laucher_info.php?client_uid=unkown&ditch_name=pelisand&mac=unkown&"))
        << received[0];
    EXPECT_TRUE(received[1].starts_with("/api/laucher_info.php?client_uid=&ditch_name=pelisand&mac=unkown&"))
        << received[1];
}

TEST_F(WebLoggerTest, TooLongValuesAreCutToWholeCharacters) {
    std::string chinese;
    for (int i = 0; i < 1000; ++i) {
        chinese += "中";
    }
    std::string escapedChinese;
    for (int i = 0; i < 231; ++i) {
        escapedChinese += "%E4%B8%AD";
    }
    // Escaped values are cut to at most 2083 characters and only at a character's end: 3000
    // letters become 2083. Each 中 escapes to nine characters, so 231 make 2079 while 232 would
    // make 2088. Putting "ab" in front gives 2081, and one more character would reach 2090.
    // Exactly 2083 letters pass whole, while a trailing space, escaped as %20, would reach 2085,
    // so it is dropped whole instead of leaving a partial escape.
    const std::pair<std::string, std::string> messages[] = {
        {std::string(3000, 'a'), std::string(2083, 'a')},
        {chinese, escapedChinese},                // 231 whole characters, 2079 of the 2083
        {"ab" + chinese, "ab" + escapedChinese},  // 2081
        {std::string(2083, 'a'), std::string(2083, 'a')},
        {std::string(2082, 'a') + " ", std::string(2082, 'a')},
    };
    WebLogger logger(m_info);
    for (const auto& [message, escaped] : messages) {
        logger.Log(message);
    }
    const auto received = Received(std::size(messages));
    ASSERT_EQ(received.size(), std::size(messages));
    for (std::size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(ValueOf(received[i], "error_msg"), messages[i].second) << i;
    }
}

TEST_F(WebLoggerTest, EachReportIsLoggedWithItsFinishedAddress) {
    WebLogger logger(m_info);
    logger.LogEvent(LOG_EVENT_GAME_START);
    logger.Log("game start");
    Received(2);
    const std::string log = CloseAndReadLog();
    const std::string base = m_server.BaseUrl();
    // Each report is also written to the local log under the sending method's name, with its full
    // address including the server base.
    EXPECT_NE(log.find("[WebLogger::LogEvent::"), std::string::npos) << log;
    EXPECT_NE(log.find("] " + base + "/api/laucher_info.php?" + kIdentity + "&ac=game_start\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[WebLogger::Log::"), std::string::npos) << log;
    EXPECT_NE(log.find("] " + base + "/api/laucher_error.php?" + kIdentity + "&error_msg=game%20start\n"),
              std::string::npos)
        << log;
}

TEST_F(WebLoggerTest, ReportsStillGoOutOnceTheLogIsClosed) {
    // Closing the local log must not stop reports from being sent.
    Logger::GetInstance()->Close();
    WebLogger(m_info).Log("game unintall success");
    EXPECT_EQ(ValueOf(Received(1).at(0), "error_msg"), "game%20unintall%20success");
}

TEST_F(WebLoggerTest, ReportsOfEachThreadArriveInTheOrderMade) {
    WebLogger logger(m_info);
    constexpr int kEach = 40;
    std::thread worker([&] {
        for (int i = 0; i < kEach; ++i) {
            logger.Log(fmt::format("worker {}", i));
        }
    });
    for (int i = 0; i < kEach; ++i) {
        logger.Log(fmt::format("ui {}", i));
    }
    worker.join();
    const auto received = Received(2 * kEach);
    int next[2] = {0, 0};
    for (const auto& target : received) {
        const std::string message = ValueOf(target, "error_msg");
        // Reports of the two threads may interleave, but each thread's numbers must arrive as 0,
        // 1, 2 and so on in turn.
        const int thread = message.starts_with("worker") ? 0 : 1;
        EXPECT_EQ(message, fmt::format("{}%20{}", thread == 0 ? "worker" : "ui", next[thread]++));
    }
    EXPECT_EQ(next[0], kEach);
    EXPECT_EQ(next[1], kEach);
}

TEST(WebLogger, CallersNeverWaitForAHangingOrDeadServer) {
    HangingServer hanging;
    const std::string hosts[] = {hanging.BaseUrl(), HangingServer::ClosedPortBaseUrl()};
    for (const auto& host : hosts) {
        SetServerHostForTests(host);
        platform::HttpRequestKit::Settings settings;
        settings.exitGrace = 200ms;
        WebLogger logger(SystemInfo::GetInstance(), settings);
        // The time is taken before the logger leaves scope, so the 10-second bound covers only the
        // 2000 Log calls, which must not wait on a server that hangs or refuses.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 2000; ++i) {
            logger.Log("game download failed");
        }
        EXPECT_LT(SecondsSince(start), 10.0) << host;
    }
}

// Run in a child process by WebLoggerExit: reports through the process's own WebLogger
// and ends the ordinary way, leaving the pending reports to the exit handler.
TEST(WebLoggerChild, DISABLED_ReportsThenEnds) {
    // The parent passes the host and the report count through the environment; the DISABLED_
    // prefix keeps this test out of ordinary runs.
    const char* host = std::getenv("VELKAR_TEST_REPORT_HOST");
    const char* count = std::getenv("VELKAR_TEST_REPORT_COUNT");
    ASSERT_TRUE(host && count);
    SetServerHostForTests(host);
    for (int i = 0; i < std::atoi(count); ++i) {
        // Uses the process-wide WebLogger, so its reports can still be pending when the test
        // returns and the process ends.
        WebLogger::GetInstance()->Log(fmt::format("report {}", i));
    }
}

namespace {

// Runs the child test against `host`; answers its exit code, or nullopt when it did not
// end within `limit` (it is then killed).
std::optional<int> RunReportingChild(const std::string& host, int reports, std::chrono::seconds limit) {
    ChildOptions options;
    options.environment = {"VELKAR_TEST_REPORT_HOST=" + host, "VELKAR_TEST_REPORT_COUNT=" + std::to_string(reports)};
    // Runs this same test binary again, filtered to the child test, with disabled tests allowed.
    ChildRun child({"/proc/self/exe", "--gtest_filter=WebLoggerChild.DISABLED_ReportsThenEnds",
                    "--gtest_also_run_disabled_tests"},
                   options);
    return child.Wait(limit);
}

}  // namespace

TEST(WebLoggerExit, PendingReportsGetTheirGraceAndExitNeverHangs) {
    LoopbackServer slow;
    slow.Server().Get(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(100ms);
        res.set_content("ok", "text/plain");
    });
    HangingServer hanging;
    const struct {
        const char* name;
        std::string host;
    } servers[] = {
        {"slow server", slow.Start()},
        {"hanging server", hanging.BaseUrl()},
        {"dead port", HangingServer::ClosedPortBaseUrl()},
    };
    for (const auto& server : servers) {
        // Without the exit bound, the hanging server alone would hold the child for minutes.
        const std::optional<int> status = RunReportingChild(server.host, 10, 30s);
        ASSERT_TRUE(status) << server.name << ": the process did not end";
        EXPECT_EQ(*status, 0) << server.name << ": status " << *status;
    }
    // The slow server's ten answers take about a second: they arrive within the grace.
    const auto received = slow.Requests();
    // All ten reports reached the slow server, the last being report 9, so the process waited for
    // them before ending.
    ASSERT_EQ(received.size(), 10u);
    EXPECT_EQ(ValueOf(received.back(), "error_msg"), "report%209");
}

/*
 * Tests WebPageSession, which runs the callback given at construction once both the ready mark and
 * an accepted login report have arrived, in either order, and only once. The fixture installs a
 * message box handler that records each box in `boxes` and answers every box with IDOK, so
 * refusals are checked rather than shown. TearDown removes that handler. Each launch bumps
 * `launches`. Log checks read the output through CloseAndReadLog.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/CWebApp.h"
#include "app/WebPageSession.h"
#include "foundation/Logger.h"
#include "platform/MessageBox.h"
#include "platform/ProgramPath.h"
#include "support/LogFile.h"

namespace {

class WebPageSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before every test so that any box the session shows lands in `boxes` and never
        // waits for a player.
        platform::SetMessageBoxHandler(
            [this](const std::string& text, const std::string& caption, unsigned type) {
                boxes.push_back({text, caption, type});
                return platform::IDOK;
            });
    }
    // The handler captures this fixture, so it must not outlive it into the next test.
    void TearDown() override { platform::SetMessageBoxHandler(nullptr); }

    struct Box {
        std::string text, caption;
        unsigned type;
    };
    std::vector<Box> boxes;
    int launches = 0;
    // Declared after `boxes` and `launches` because members are built in declaration order, and
    // the callback writes to `launches`.
    WebPageSession session{[this] { ++launches; }};
};

}  // namespace

// A login alone launches nothing. A repeated SetReady or a second accepted report launches nothing
// more, and the first payload is kept.
TEST_F(WebPageSessionTest, LoginFirstThenReadyStartsOnceAtTheReadyMark) {
    session.OnLoginResult("true|payload");
    EXPECT_EQ(launches, 0);
    session.SetReady();
    EXPECT_EQ(launches, 1);
    session.SetReady();
    session.OnLoginResult("true|other");
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(session.m_strLoginParam, "payload");
}

// When the ready mark comes first, the launch happens inside OnLoginResult. "TRUE" shows that the
// keyword is compared without regard to case.
TEST_F(WebPageSessionTest, ReadyFirstThenLoginStartsInsideTheLogin) {
    session.SetReady();
    EXPECT_EQ(launches, 0);
    session.OnLoginResult("TRUE|p");
    EXPECT_EQ(launches, 1);
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[CWebCDlg::SetReady::"), std::string::npos);
    EXPECT_NE(log.find("] is ready\n"), std::string::npos);
    EXPECT_NE(log.find("] is logic suc!\n"), std::string::npos);
}

// The keyword before the first '|' must equal "true" in any case, with nothing around it. The
// payload is the text up to the next '|' ("true|a|b" gives "a"). A report with no '|' is rejected
// without a box. A wrong keyword, including " true" and an empty one, shows the refusal box
// captioned with the app name.
TEST_F(WebPageSessionTest, LoginParameterRules) {
    struct Case {
        std::string param;
        bool accepted;
        std::string payload;
        bool refusedBox;
    };
    const std::vector<Case> cases = {
        {"true|abc", true, "abc", false},
        {"True|abc", true, "abc", false},
        {"true|", true, "", false},
        {"true|a|b", true, "a", false},
        {"true", false, "", false},
        {"", false, "", false},
        {" true|abc", false, "", true},
        {"false|abc", false, "", true},
        {"|abc", false, "", true},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // A new session for each case, so an earlier acceptance cannot turn a later report into
        // "already login".
        WebPageSession fresh([] {});
        fresh.OnLoginResult(c.param);
        EXPECT_EQ(fresh.m_bLoginOk, c.accepted) << c.param;
        EXPECT_EQ(fresh.m_strLoginParam, c.payload) << c.param;
        ASSERT_EQ(boxes.size(), c.refusedBox ? 1u : 0u) << c.param;
        if (c.refusedBox) {
            EXPECT_EQ(boxes[0].text, "登录验证未通过");
            EXPECT_EQ(boxes[0].caption, theApp.GetAppName());
        }
    }
}

// Neither a malformed report (logged as a parameters error) nor a refused one uses up the login.
// The next accepted report still launches, and any accepted report after that is only logged.
TEST_F(WebPageSessionTest, RefusedOrMalformedLoginsLeaveRoomForAnotherReport) {
    session.SetReady();
    session.OnLoginResult("true");
    session.OnLoginResult("no|x");
    EXPECT_EQ(launches, 0);
    session.OnLoginResult("true|x");
    EXPECT_EQ(launches, 1);
    session.OnLoginResult("true|y");
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("] paramters is error!\n"), std::string::npos);
    EXPECT_NE(log.find("] already login\n"), std::string::npos);
}

// Method names are matched with case. Only "GetCommandLine" answers with the program path, and
// only "LoginResult" reaches the login handling. Every call logs its method name, but the argument
// never appears in the log.
TEST_F(WebPageSessionTest, CallsByMethodName) {
    EXPECT_EQ(session.OnExternalCall("GetCommandLine", "anything"), platform::GetProgramPath());
    EXPECT_EQ(session.OnExternalCall("getcommandline", ""), "");
    EXPECT_EQ(session.OnExternalCall("Other", "x"), "");
    EXPECT_EQ(session.OnExternalCall("loginresult", "true|secret-token-1"), "");
    EXPECT_FALSE(session.m_bLoginOk);
    EXPECT_EQ(session.OnExternalCall("LoginResult", "true|secret-token-2"), "");
    EXPECT_TRUE(session.m_bLoginOk);

    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[INFO][CWebCDlg::OnExternalCall::"), std::string::npos);
    for (const char* method : {"GetCommandLine", "getcommandline", "Other", "loginresult", "LoginResult"}) {
        EXPECT_NE(log.find(std::string("] method:") + method + "\n"), std::string::npos) << method;
    }
    EXPECT_EQ(log.find("secret-token"), std::string::npos) << "the payload is never logged";
}

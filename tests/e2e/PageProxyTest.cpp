// The launcher behind a proxy that asks for a login, written into http_proxy the way
// curl and the other tools of the system read it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/LauncherFixture.h"
#include "support/AuthenticatingProxy.h"

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(LauncherFixture, BehindAProxyThatAsksForALoginThePageComesThroughWithTheLoginOfTheEnvironment) {
    AuthenticatingProxy proxy("velkar", "s3cr@t:x");
    SetEnvironment("http_proxy", "http://velkar:s3cr%40t%3Ax@127.0.0.1:" + std::to_string(proxy.Port()));
    SetEnvironment("no_proxy", "");
    SetEnvironment("NO_PROXY", "");
    WriteEntryPage("true|e2e-token");
    StartServer(VELKAR_E2E_ARCHIVE);

    auto launcher = StartLauncher();
    ASSERT_EQ(launcher->Wait(kLauncherTimeout), 0) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return GameArguments().has_value(); }, kDialogTimeout)) << Diagnostics();

    // The page met the proxy's challenge, then came through with the login.
    const std::string entry = "GET http://127.0.0.1:" + std::to_string(VELKAR_E2E_PORT) + "/entry.html";
    std::vector<bool> entryRequests;
    for (const ProxyRecord& record : proxy.Records()) {
        if (record.requestLine.starts_with(entry)) {
            entryRequests.push_back(record.authorized);
        }
    }
    EXPECT_EQ(entryRequests, (std::vector<bool>{false, true}));
    EXPECT_THAT(Log(), Not(HasSubstr("s3cr")));
}

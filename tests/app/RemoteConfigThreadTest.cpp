// The application object starts the update worker for its main window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <variant>
#include <vector>

#include "app/CWebApp.h"
#include "settings/ServerHostForTests.h"
#include "support/ConfigEndpoint.h"
#include "support/RecordingWindow.h"
#include "support/ReportCalls.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempDir.h"
#include "testkit/WaitUntil.h"

TEST(RemoteConfigThread, StartRemoteConfigThreadRunsTheWorkerForTheMainWindow) {
    TempDir root;
    theApp.SettleFolders(root.Path() + "/vk-pelisand");
    std::filesystem::create_directories(theApp.GetClientPath());
    LoopbackServer server;
    server.Server().Get(kConfigPath,
                        [](const httplib::Request&, httplib::Response& res) {
                            res.set_content("EntryUrl=http://page.invalid/\n"
                                            "ClientVersion=1.0.0.2\n"
                                            "ClientMiniUpdateVersion=0\n",
                                            "text/plain");
                        });
    SetServerHostForTests(server.Start());
    RecordingWindow window;
    // Never dereferenced: the worker reports only through the sink's static operations.
    theApp.m_pMainWnd = reinterpret_cast<CWebDlg*>(window.Dialog());
    theApp.StartRemoteConfigThread();
    // The ready mark is the worker's last call on this road.
    std::vector<ProgressRequest> performed;
    WaitUntil(
        [&] {
            performed = window.Performed();
            return !performed.empty() && std::holds_alternative<SetReadyRequest>(performed.back());
        },
        std::chrono::seconds(30));
    std::vector<ProgressRequest> expected = {InitWebBrowerRequest{}};
    for (const ProgressRequest& call : CompletionCalls()) {
        expected.push_back(call);
    }
    EXPECT_EQ(performed, expected);
}

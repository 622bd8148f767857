#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/CWebApp.h"
#include "install/DownloadStop.h"
#include "support/ArchiveServer.h"
#include "support/ConnectedSockets.h"
#include "support/DownloadRun.h"
#include "support/TempDir.h"

namespace {

void OwnPipeHandler(int) {}

int PortOf(const std::string& baseUrl) { return std::stoi(baseUrl.substr(baseUrl.rfind(':') + 1)); }

}  // namespace

// A program started while the archive comes (a browser helper, the game) must not keep its
// connection open, and the transfer must not touch the disposition of signals that the
// launcher's other threads share.
TEST(DownloadRequest, ItsSocketIsCloseOnExecAndItLeavesSignalsAlone) {
    TempDir install;
    theApp.SettleFolders(install.Path());
    ArchiveServer server;
    server.SetArchive(MakeArchiveBytes(1 << 20, 5), "\"v1\"");
    server.SetStallAfter(1 << 19);
    const int port = PortOf(server.Start());

    struct sigaction own {};
    own.sa_handler = &OwnPipeHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGPIPE, &own, &previous), 0);

    BeginLauncherRun();
    std::thread worker([&server] { TransferArchive(server.ArchiveUrl()); });
    // The request has arrived: the transfer runs, held by the server after half the archive.
    EXPECT_TRUE(server.Loopback().WaitForRequests(1, 60000));
    const std::vector<int> sockets = DescriptorsConnectedToPort(port);
    std::vector<bool> closeOnExec;
    for (const int fd : sockets) {
        closeOnExec.push_back((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    }
    struct sigaction during {};
    ::sigaction(SIGPIPE, nullptr, &during);
    EXPECT_TRUE(DownloadStop::GetInstance().StopAndWait(std::chrono::seconds(60)));
    worker.join();
    ::sigaction(SIGPIPE, &previous, nullptr);

    EXPECT_EQ(sockets.size(), 1u);
    EXPECT_EQ(closeOnExec, std::vector<bool>(sockets.size(), true));
    EXPECT_EQ(during.sa_handler, &OwnPipeHandler);
}

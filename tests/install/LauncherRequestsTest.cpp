/*
 * Checks two things against loopback servers. First, while an archive transfer is held half way,
 * it has exactly one connection, that socket has FD_CLOEXEC set, and the SIGPIPE handler the test
 * installed is still in place. Second, over HTTPS, the configuration fetch and the archive
 * transfer succeed only when SSL_CERT_FILE or SSL_CERT_DIR names the test's authority. Before each
 * HTTPS test the fixture registers both routes, starts the server and points the launcher's host
 * at it; afterwards it clears that host.
 */
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "install/download/DownloadStop.h"
#include "install/InstallState.h"
#include "install/config/RemoteConfig.h"
#include "settings/ServerHostForTests.h"
#include "support/ArchiveServer.h"
#include "support/AuthorityFiles.h"
#include "support/ConnectedSockets.h"
#include "support/DownloadRun.h"
#include "support/EnvironmentVariable.h"
#include "support/LogFile.h"
#include "support/RecordingWindow.h"
#include "support/SameBytes.h"
#include "support/TestLauncherContext.h"
#include "testkit/FileBytes.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempDir.h"

namespace {

// Does nothing: only its address matters, as the mark compared at the end to see that the transfer
// left SIGPIPE's disposition as installed.
void OwnPipeHandler(int) {}

int PortOf(const std::string& baseUrl) { return std::stoi(baseUrl.substr(baseUrl.rfind(':') + 1)); }

}  // namespace

// A program started while the archive comes (a browser helper, the game) must not keep its
// connection open, and the transfer must not touch the disposition of signals that the
// launcher's other threads share.
TEST(DownloadRequest, ItsSocketIsCloseOnExecAndItLeavesSignalsAlone) {
    TempDir install;
    TestLauncherContext::Get().SettleFolders(install.Path());
    ArchiveServer server;
    server.SetArchive(MakeArchiveBytes(1 << 20, 5), "\"v1\"");
    server.SetStallAfter(1 << 19);
    const int port = PortOf(server.Start());

    // Installed before the run starts, so any change the transfer made to SIGPIPE's disposition
    // would show in what is read back while it is held.
    struct sigaction own {};
    own.sa_handler = &OwnPipeHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGPIPE, &own, &previous), 0);

    BeginLauncherRun();
    std::thread worker([&server] { TransferArchive(server.ArchiveUrl()); });
    // The request has arrived: the transfer runs, held by the server after half the archive.
    EXPECT_TRUE(server.Loopback().WaitForRequests(1, 60000));
    // Read while the server holds the transfer, so the connection is still open; after the stop
    // there would be nothing to find.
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

    // Without this, an empty socket list would make the comparison below pass with nothing
    // checked.
    EXPECT_EQ(sockets.size(), 1u);
    EXPECT_EQ(closeOnExec, std::vector<bool>(sockets.size(), true));
    EXPECT_EQ(during.sa_handler, &OwnPipeHandler);
}

namespace {

// The launcher's server and the archive's behind a certificate that only the test's own
// authority vouches for.
class LauncherRequestsOverHttps : public ::testing::Test {
protected:
    void SetUp() override {
        TestLauncherContext::Get().SettleFolders(m_install.Path());
        m_archive = MakeArchiveBytes(256 * 1024, 6);
        // cpp-httplib tries GET handlers in registration order, so this route must come before the
        // catch-all that serves the configuration body for every other path.
        m_server.Server().Get("/vk.zip", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_archive, "application/zip");
        });
        m_server.Server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ClientVersion=1.2.3.4", "text/plain");
        });
        m_base = m_server.Start();
        SetServerHostForTests(m_base);
    }
    void TearDown() override { SetServerHostForTests(""); }

    TempDir m_install;
    AuthorityFiles m_certificates;
    // Built from m_certificates' files, so m_certificates must stay declared above it: members are
    // initialised in declaration order.
    LoopbackServer m_server{m_certificates.ServerCertificateFile(), m_certificates.ServerKeyFile()};
    std::string m_base;
    std::string m_archive;
    RecordingWindow m_window;
};

}  // namespace

TEST_F(LauncherRequestsOverHttps, ConfigurationAndArchiveTrustTheAuthorityTheEnvironmentNames) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::optional<std::string> folder;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"neither", std::nullopt, std::nullopt, false},
        {"SSL_CERT_FILE", m_certificates.AuthorityFile(), std::nullopt, true},
        {"SSL_CERT_DIR", std::nullopt, m_certificates.AuthorityFolder(), true},
    };
    const std::string archivePath = m_install.Path() + "/vk.zip";
    for (const Case& c : cases) {
        const EnvironmentVariable file("SSL_CERT_FILE", c.file);
        const EnvironmentVariable folder("SSL_CERT_DIR", c.folder);
        // The map is cleared and the archive and resume file are removed, so each case starts
        // without the configuration or partial download of the case before.
        g_mapRemoteConfig.clear();
        std::filesystem::remove(archivePath);
        std::filesystem::remove(m_install.Path() + "/tempdownload.dat");

        EXPECT_EQ(RunConfigurationStep(), c.trusted) << c.name;
        EXPECT_EQ(g_mapRemoteConfig.contains("ClientVersion"), c.trusted) << c.name;
        BeginLauncherRun();
        const DownloadRunResult run = TransferArchive(m_base + "/vk.zip");
        // A rejected certificate fails the handshake and nothing is written, so the archive read
        // back is empty.
        EXPECT_EQ(run.result, c.trusted ? CURLE_OK : CURLE_PEER_FAILED_VERIFICATION) << c.name;
        EXPECT_TRUE(SameBytes(ReadFileBytes(archivePath), c.trusted ? m_archive : "")) << c.name;
    }
    const std::string log = CloseAndReadLog();
    // The untrusted case logs that same result code with status 0, because no HTTP response
    // arrived before the handshake failed.
    EXPECT_NE(log.find("[res:60, httpStatusCode:0]"), std::string::npos) << log;
}

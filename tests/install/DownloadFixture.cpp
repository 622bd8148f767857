/*
 * Prepares a download run: writes the test zip, serves its bytes on loopback, points the server
 * host and the remote configuration at it, and resets the run's state. The destructor clears the
 * host override again.
 */
#include "DownloadFixture.h"

#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "settings/ServerHostForTests.h"
#include "support/DownloadRun.h"
#include "support/TestZip.h"
#include "testkit/FileBytes.h"

DownloadFixture::DownloadFixture(const std::vector<ZipEntry>& entries, const std::string& query) {
    const std::string zipPath = m_root.Path() + "/served.zip";
    WriteTestZip(zipPath, entries);
    m_zip = ReadFileBytes(zipPath);
    // The second argument is the ETag, in the quoted form HTTP uses.
    m_server.SetArchive(m_zip, "\"zip1\"");
    const std::string base = m_server.Start();
    SetServerHostForTests(base);
    g_mapRemoteConfig.clear();
    // The configured address ends in the archive's path plus the test's query.
    g_mapRemoteConfig["ClientDownloadUrl"] = base + "/vk.zip" + query;
    g_mapRemoteConfig["ClientVersion"] = "1.2.3.4";
    BeginLauncherRun();
}

DownloadFixture::~DownloadFixture() { SetServerHostForTests(""); }

int DownloadFixture::Download() { return CGameRemoteConfig::GetInstance()->OnDownLoad(m_window.Dialog()); }

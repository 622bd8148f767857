/*
 * Tests reset the launcher's process-wide download state before each simulated run, then drive one
 * ArchiveTransfer into the install folder's vk.zip, collecting its outcome, curl result and
 * status.
 */
#include "foundation/LauncherContext.h"
#include "support/DownloadRun.h"

#include <mutex>

#include "install/download/ArchiveFile.h"
#include "install/download/DownloadStop.h"
#include "install/InstallState.h"
#include "install/resume/ResumeState.h"
#include "platform/CurlHandles.h"

void BeginLauncherRun() {
    DownloadStop::GetInstance().Reset();
    LoadResumeState();
    // The counters are cleared under the lock that guards them.
    std::lock_guard counters(g_csDownloadCounters);
    g_downloadedSize = 0;
    g_strDownloadUrlHash.clear();
    g_strDownloadValidator.clear();
    g_bDownloadStateOwned = false;
}

DownloadRunResult TransferArchive(const std::string& url, long stallSeconds) {
    DownloadRunResult run;
    ArchiveFile archive;
    if (!archive.Open(GetLauncherContext().GetInstallPath() + "/vk.zip")) {
        // An archive that cannot be opened is reported as a write error, and no transfer is made.
        run.result = CURLE_WRITE_ERROR;
        return run;
    }
    platform::CurlEasy curl(curl_easy_init());
    ArchiveTransfer transfer(curl.get(), archive, url);
    transfer.SetStallSeconds(stallSeconds);
    run.outcome = transfer.Run();
    run.result = transfer.Result();
    run.status = transfer.Status();
    return run;
}

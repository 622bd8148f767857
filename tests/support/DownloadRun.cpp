#include "support/DownloadRun.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "app/CWebApp.h"
#include "install/ArchiveFile.h"
#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"

void BeginLauncherRun() {
    CGameRemoteConfig* service = CGameRemoteConfig::GetInstance();
    const std::int64_t offset = std::strtoll(service->ReadDownloadState("offset").c_str(), nullptr, 10);
    const std::int64_t total = std::strtoll(service->ReadDownloadState("totalSize").c_str(), nullptr, 10);
    std::lock_guard counters(g_csDownloadCounters);
    g_resumeOffset = offset;
    g_totalSize = total;
    g_downloadedSize = 0;
    g_strDownloadUrlHash.clear();
    g_strDownloadValidator.clear();
    g_bDownloadStateOwned = false;
}

DownloadRunResult TransferArchive(const std::string& url, long stallSeconds) {
    DownloadRunResult run;
    ArchiveFile archive;
    if (!archive.Open(theApp.GetInstallPath() + "/vk.zip")) {
        run.result = CURLE_WRITE_ERROR;
        return run;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    ArchiveTransfer transfer(curl.get(), archive.Get(), url, nullptr);
    transfer.SetStallSeconds(stallSeconds);
    run.outcome = transfer.Run();
    run.result = transfer.Result();
    run.status = transfer.Status();
    return run;
}

/*
 * Resets the install layer on top of the foundation reset: the configuration map, the version
 * state, the download counters and identity, the stop flag and the progress texts.
 */
#include <mutex>

#include "install/download/DownloadStop.h"
#include "install/InstallState.h"
#include "support/LauncherState.h"

void ResetInstallState() {
    ResetFoundationState();
    g_mapRemoteConfig.clear();
    g_localClientVersion = LocalClientVersion();
    g_noLocalVersion = 0;
    {
        // The counters and the download identity are cleared together under their lock.
        std::lock_guard lock(g_csDownloadCounters);
        g_resumeOffset = 0;
        g_totalSize = 0;
        g_downloadedSize = 0;
        g_strDownloadUrlHash.clear();
        g_strDownloadValidator.clear();
        g_bDownloadStateOwned = false;
    }
    DownloadStop::GetInstance().Reset();
    g_szDownloadProgress.clear();
    g_szUnzipProgress.clear();
}

// Extraction of the downloaded game archive into the client folder.
#include <fmt/format.h>

#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "foundation/WebLogger.h"
#include "install/CGameRemoteConfig.h"
#include "install/ExtractionRun.h"
#include "install/InstallState.h"
#include "install/ZipArchive.h"

// Returns 1 only when the run extracted every entry. Each failure returns 0 and sets
// g_bUnzipArchiveAtFault to whether the archive itself is blamed. The progress sink is not used
// here.
int CGameRemoteConfig::OnUnzipFile(const char* archivePath, ProgressSink*) {
    LogInfo(fmt::format("unzip file:{} begin", archivePath), "CGameRemoteConfig::OnUnzipFile");
    WebLogger::GetInstance()->Log("game unzip start");

    bool extracted = false;
    {
        const ZipArchive zipfile(archivePath);
        if (!zipfile.IsOpen()) {
            LogError("zipfile is NULL!", "CGameRemoteConfig::OnUnzipFile");
            LogError(zipfile.OpenFault().Text(), "CGameRemoteConfig::OnUnzipFile");
            g_bUnzipArchiveAtFault = zipfile.OpenFault().ArchiveAtFault();
            return 0;
        }
        const zip_int64_t entryCount = zip_get_num_entries(zipfile.Get(), 0);
        // A negative entry count is counted as the archive's own fault.
        if (entryCount < 0) {
            LogError("unzGetGlobalInfo is error!", "CGameRemoteConfig::OnUnzipFile");
            g_bUnzipArchiveAtFault = true;
            return 0;
        }
        ExtractionRun run(zipfile.Get(), archivePath, GetLauncherContext().GetClientPath());
        extracted = run.Run(static_cast<std::uint64_t>(entryCount));
        // Cleared on success; on failure it takes the run's own verdict on the archive.
        g_bUnzipArchiveAtFault = !extracted && run.Fault().ArchiveAtFault();
    }
    if (!extracted) {
        return 0;
    }
    LogInfo("unzip is finish!", "CGameRemoteConfig::OnUnzipFile");
    // The finish event and the success message are queued only once the archive is closed.
    WebLogger::GetInstance()->LogEvent(LOG_EVENT_UNZIP_FINISH);
    WebLogger::GetInstance()->Log("game unzip success");
    return 1;
}

// Extraction of the downloaded game archive into the client folder.
#include <fmt/format.h>
#include <minizip/unzip.h>

#include "app/CWebApp.h"
#include "foundation/Logger.h"
#include "foundation/WebLogger.h"
#include "install/CGameRemoteConfig.h"
#include "install/ExtractionRun.h"

int CGameRemoteConfig::OnUnzipFile(const char* archivePath, CWebDlg*) {
    Logger* log = Logger::GetInstance();
    log->Info(fmt::format("unzip file:{} begin", archivePath), "CGameRemoteConfig::OnUnzipFile",
              __FILE__, __LINE__);
    WebLogger::GetInstance()->Log("game unzip start");

    unzFile zipfile = unzOpen64(archivePath);
    if (!zipfile) {
        log->Error("zipfile is NULL!", "CGameRemoteConfig::OnUnzipFile", __FILE__, __LINE__);
        return 0;
    }
    unz_global_info64 globalInfo{};
    if (unzGetGlobalInfo64(zipfile, &globalInfo) != UNZ_OK) {
        unzClose(zipfile);
        log->Error("unzGetGlobalInfo is error!", "CGameRemoteConfig::OnUnzipFile", __FILE__,
                   __LINE__);
        return 0;
    }
    bool extracted = false;
    {
        ExtractionRun run(zipfile, archivePath, theApp.GetClientPath());
        extracted = run.Run(globalInfo.number_entry);
    }
    unzClose(zipfile);
    if (!extracted) {
        return 0;
    }
    log->Info("unzip is finish!", "CGameRemoteConfig::OnUnzipFile", __FILE__, __LINE__);
    WebLogger::GetInstance()->LogEvent(LOG_EVENT_UNZIP_FINISH);
    WebLogger::GetInstance()->Log("game unzip success");
    return 1;
}

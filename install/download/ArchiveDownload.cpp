// CGameRemoteConfig::OnDownLoad: the archive download step of the update worker.
#include <curl/curl.h>
#include <fmt/format.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/Constants.h"
#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "foundation/SystemInfo.h"
#include "foundation/WebLogger.h"
#include "install/download/ArchiveFile.h"
#include "install/download/ArchiveTransfer.h"
#include "install/CGameRemoteConfig.h"
#include "install/download/DownloadStop.h"
#include "install/InstallState.h"
#include "install/config/ReplaceAll.h"
#include "install/progress/ReportShapes.h"
#include "install/resume/ResumeState.h"
#include "platform/CurlHandles.h"

namespace {

constexpr const char* kFunction = "CGameRemoteConfig::OnDownLoad";

// The whole archive stays, and the resume state says so, tied to what it came from: the
// next run takes it for finished and extracts it without a download.
void KeepCompleteArchive(const std::string& archivePath) {
    struct stat info {};
    if (::stat(archivePath.c_str(), &info) != 0) {
        return;
    }
    std::string urlHash;
    std::string validator;
    {
        std::lock_guard counters(g_csDownloadCounters);
        urlHash = g_strDownloadUrlHash;
        validator = g_strDownloadValidator;
    }
    if (!SettleResumeState(info.st_size, info.st_size, urlHash, validator)) {
        LogError(fmt::format("{}: {}", ResumeStatePath(), std::strerror(errno)), kFunction);
    }
}

// Once the archive is installed (and deleted), the resume state must not describe it any
// more, or the next update would take the missing file for a finished download. An
// archive that did not extract by its own fault goes as well: kept, a complete but
// damaged one would be taken for finished on every later run, and never fetched again.
// One that failed for the machine's fault (a full disk, say) is kept for the next run.
int InstallArchive(const std::string& archivePath, ProgressSink* pMainDlg) {
    g_bUnzipArchiveAtFault = false;
    const int result = CGameRemoteConfig::GetInstance()->UnzipFile(archivePath, pMainDlg);
    if (!result && !g_bUnzipArchiveAtFault) {
        KeepCompleteArchive(archivePath);
        return result;
    }
    if (!result) {
        std::remove(archivePath.c_str());
    }
    SettleResumeState(0, 0, "", "");
    return result;
}

std::string BuildArchiveUrl(const std::string& address, const std::string& version) {
    return ReplaceAll(ReplaceAll(address, "{ditch_name}", g_strDitchName), "{version}", version);
}

}  // namespace

int CGameRemoteConfig::OnDownLoad(ProgressSink* pMainDlg) {
    LogInfo("OnDownLoad begin", kFunction);
    if (!pMainDlg) {
        LogError("lpParameter is NULL!", kFunction);
        return 0;
    }
    const std::string archivePath = fmt::format("{}/vk.zip", GetLauncherContext().GetInstallPath());
    LogInfo(archivePath, kFunction);

    ArchiveFile archive;
    if (!archive.Open(archivePath)) {
        const int error = errno;
        LogError("install_dir is NULL!", kFunction);
        LogError(fmt::format("{}: {}", archivePath, std::strerror(error)), kFunction);
        return 0;
    }
    platform::CurlEasy curl(curl_easy_init());
    if (!curl) {
        LogError("curl is NULL!", kFunction);
        return 0;
    }
    const char* urlKey = SystemInfo::GetInstance().IsWow64() ? "ClientDownloadUrl" : "Client32DownloadUrl";
    const auto address = g_mapRemoteConfig.find(urlKey);
    if (address == g_mapRemoteConfig.end()) {
        LogError("ClientDownloadUrl is NotFound!", kFunction);
        return 0;
    }
    const auto version = g_mapRemoteConfig.find("ClientVersion");
    if (version == g_mapRemoteConfig.end()) {
        LogError("ClientVersion is NotFound!", kFunction);
        return 0;
    }
    const std::string url = BuildArchiveUrl(address->second, version->second);
    LogInfo(url, kFunction);
    WebLogger::GetInstance()->LogEvent(LOG_EVENT_DOWNLOAD_START);
    WebLogger::GetInstance()->Log("game download start, download url:" + url);

    ArchiveTransfer transfer(curl.get(), archive, url);
    const ArchiveTransfer::Outcome outcome = transfer.Run();
    if (outcome == ArchiveTransfer::TRANSFER_FAILED) {
        // The main window has closed and the process is ending: nothing to report to.
        if (DownloadStop::GetInstance().StopRequested()) {
            LogInfo("download stopped: the launcher is closing", kFunction);
            return 0;
        }
        ReportFailure("更新失败,请检查网络");
        LogInfo("download is error!", kFunction);
        LogError(fmt::format("res:{}, httpStatusCode:{}", static_cast<int>(transfer.Result()),
                             transfer.Status()),
                 kFunction);
        if (transfer.WriteError() != 0) {
            LogError(fmt::format("{}: {}", archivePath, std::strerror(transfer.WriteError())), kFunction);
        }
        WebLogger::GetInstance()->Log("game download failed");
        return 0;
    }
    // The install steps read the archive: it is closed first.
    archive.Close();
    if (outcome == ArchiveTransfer::ARCHIVE_DOWNLOADED) {
        WebLogger::GetInstance()->LogEvent(LOG_EVENT_UNZIP_START);
        WebLogger::GetInstance()->Log("game download success");
        LogInfo("download is finish", kFunction);
    }
    return InstallArchive(archivePath, pMainDlg);
}

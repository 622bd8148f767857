/*
 * Runs the launcher's own download or extraction code on a folder the caller gives, and maps the
 * outcome to an exit code: 0 on success, 1 on failure, and 2 when the download's archive file
 * cannot be opened.
 */
#include "LauncherAlone.h"

#include <curl/curl.h>

#include <filesystem>

#include "app/CWebApp.h"
#include "install/download/ArchiveFile.h"
#include "install/download/ArchiveTransfer.h"
#include "install/CGameRemoteConfig.h"
#include "platform/CurlHandles.h"

int DownloadAlone(const std::string& folder, const std::string& url) {
    theApp.SettleFolders(folder);
    ArchiveFile archive;
    if (!archive.Open(folder + "/vk.zip")) {
        return 2;
    }
    platform::CurlEasy curl(curl_easy_init());
    ArchiveTransfer transfer(curl.get(), archive, url);
    return transfer.Run() == ArchiveTransfer::ARCHIVE_DOWNLOADED ? 0 : 1;
}

int ExtractAlone(const std::string& archive, const std::string& folder) {
    theApp.SettleFolders(folder);
    std::filesystem::create_directories(theApp.GetClientPath());
    // Only a result of 1 counts as success.
    return CGameRemoteConfig::GetInstance()->OnUnzipFile(archive.c_str(), nullptr) == 1 ? 0 : 1;
}

// The installation and update service: remote configuration, version check, resumable
// download, extraction, install steps, uninstall key and shortcuts, run by one worker
// thread per launch. No data of its own: its state is module-level (InstallState.h).
// Its definitions are split by concern, each group below naming its file in install/. A
// group that names a unit (no ".cpp") has its work done there, by functions that know
// nothing of the service; CGameRemoteConfig.cpp hands each call on to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "install/version/LocalClientVersion.h"

class ProgressSink;

// `pMainDlg` (and the worker's `lpParameter`) names the main window that a step reports
// to. The sink's operations are static and reach that window through the progress
// channel, so nothing calls through the pointer: the worker and the download only refuse
// to run without a window, and hand it on to the extraction and the install steps, which
// report to the same window.
class CGameRemoteConfig {
public:
    // CGameRemoteConfig.cpp
    static CGameRemoteConfig* GetInstance();

    // The worker (UpdateWorker.cpp): lpParameter is the main window, as the ProgressSink
    // it offers. Always answers 0.
    static std::uint32_t InitRemoteConfig(void* lpParameter);

    // Remote configuration (RemoteConfig).
    std::string GetEntryUrl();
    std::string GetCustomParameters();
    static std::string StringToCString(const std::string& text);
    static std::string CStringToString(const std::string& text);
    static std::size_t OnWriteConfigData(char* data, std::size_t size, std::size_t count,
                                         void* userData);

    // Installed client version (VersionCheck).
    static void CStringToLocalClientVersion(std::string text, LocalClientVersion* version);
    int IsNoLocalVersion();

    // Archive download (ArchiveDownload.cpp; the transfer callbacks in ArchiveTransfer).
    int OnDownLoad(ProgressSink* pMainDlg);
    static std::size_t OnWriteFileData(void* data, std::size_t size, std::size_t count,
                                       void* userData);
    static int OnDownloadProgress(void* userData, std::int64_t dlTotal, std::int64_t dlNow,
                                  std::int64_t ulTotal, std::int64_t ulNow);

    // Resume state (ResumeState).
    void SaveDownloadState();
    std::string ReadDownloadState(std::string key);

    // Extraction (ArchiveExtraction.cpp) and install steps (InstallSteps.cpp).
    int OnUnzipFile(const char* archivePath, ProgressSink* pMainDlg);
    int UnzipFile(std::string archivePath, ProgressSink* pMainDlg);

    // Uninstall registry key (UninstallKey.cpp).
    void SetRegisties();
    void QueryRegistryKey(std::string name, std::string* value);
    void RemoveRegisties();

    // Shortcuts (Shortcuts.cpp).
    void CreateShortcuts();
    void CreateShortcut(std::string linkName, std::string folder, std::string target,
                        std::string arguments);
    void CreateLink(const char* target, const char* linkPath, const char* arguments);
};

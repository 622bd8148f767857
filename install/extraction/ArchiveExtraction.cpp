// Extraction of the downloaded game archive into the client folder.
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>

#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "foundation/WebLogger.h"
#include "install/CGameRemoteConfig.h"
#include "install/extraction/ExtractionRun.h"
#include "install/InstallState.h"
#include "install/extraction/CentralDirectory.h"
#include "platform/FileDescriptor.h"

int CGameRemoteConfig::OnUnzipFile(const char* archivePath, ProgressSink*) {
    LogInfo(fmt::format("unzip file:{} begin", archivePath), "CGameRemoteConfig::OnUnzipFile");
    WebLogger::GetInstance()->Log("game unzip start");

    bool extracted = false;
    {
        // The descriptor closes when this block ends, after the directory and the run that use it
        // are gone; O_CLOEXEC keeps it out of child processes.
        const platform::FileDescriptor zipfile(::open(archivePath, O_RDONLY | O_CLOEXEC));
        // errno is captured right after open, before later calls can change it.
        const ExtractionFault openFault = zipfile.IsValid() ? ExtractionFault() : ExtractionFault::OfSystem(archivePath, errno);
        const std::optional<CentralDirectory> directory =
            zipfile.IsValid() ? CentralDirectory::Open(zipfile.Get()) : std::nullopt;
        // Either the open failed or no sound directory was found. The open's own fault is reported
        // first, and g_bUnzipArchiveAtFault takes whether the reported fault blames the archive.
        if (!directory) {
            const ExtractionFault fault = openFault.IsFault() ? openFault
                                                              : ExtractionFault::OfArchive(fmt::format(
                                                                    "{}: not a zip archive, or its directory is damaged",
                                                                    archivePath));
            LogError("zipfile is NULL!", "CGameRemoteConfig::OnUnzipFile");
            LogError(fault.Text(), "CGameRemoteConfig::OnUnzipFile");
            g_bUnzipArchiveAtFault = fault.ArchiveAtFault();
            return 0;
        }
        ExtractionRun run(*directory, archivePath, GetLauncherContext().GetClientPath());
        extracted = run.Run();
        // Set on every run, success included, so a value left from an earlier run never survives.
        g_bUnzipArchiveAtFault = !extracted && run.Fault().ArchiveAtFault();
    }
    // The result is 1 on success and 0 on any failure.
    if (!extracted) {
        return 0;
    }
    LogInfo("unzip is finish!", "CGameRemoteConfig::OnUnzipFile");
    WebLogger::GetInstance()->LogEvent(LOG_EVENT_UNZIP_FINISH);
    WebLogger::GetInstance()->Log("game unzip success");
    return 1;
}

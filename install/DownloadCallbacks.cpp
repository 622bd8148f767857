// The libcurl callbacks of the archive transfer: file writes, counters and progress reports.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "install/ArchiveFile.h"
#include "install/ArchiveTransfer.h"
#include "install/CGameRemoteConfig.h"
#include "install/DownloadStop.h"
#include "install/InstallState.h"
#include "install/ReportShapes.h"

std::size_t CGameRemoteConfig::OnWriteFileData(void* data, std::size_t size, std::size_t count,
                                               void* userData) {
    const auto* fileData = static_cast<const DownloadFileData*>(userData);
    if (!fileData || !fileData->m_pFile || DownloadStop::GetInstance().StopRequested()) {
        return 0;
    }
    // The body of an error page, or of an answer that does not continue the file, never
    // reaches the archive.
    if (fileData->m_pTransfer && !fileData->m_pTransfer->AcceptBody()) {
        return 0;
    }
    if (fileData->m_pWriter) {
        return fileData->m_pWriter->Append(data, size * count) ? count : 0;
    }
    return fileData->m_pFile->Write(data, size * count) ? count : 0;
}

int CGameRemoteConfig::OnDownloadProgress(void* userData, std::int64_t dlTotal, std::int64_t dlNow,
                                          std::int64_t, std::int64_t) {
    // The main window has closed: the transfer ends before the process does.
    if (DownloadStop::GetInstance().StopRequested()) {
        return 1;
    }
    const auto* progressData = static_cast<const DownloadProgressData*>(userData);
    ArchiveTransfer* transfer = progressData ? progressData->m_pTransfer : nullptr;
    // Notices about a connect, a redirect or a rejected answer say nothing about the
    // archive: counted in, they would make a failed resume look like a finished download.
    const bool archiveFlows = !transfer || transfer->BodyAccepted();
    // Never more than the file holds, so a saved offset always describes bytes on disk;
    // the archive's own total, as a partial answer's size is not.
    const std::int64_t writtenEnd = transfer ? transfer->WrittenEnd() : INT64_MAX;
    const std::int64_t archiveTotal = transfer ? transfer->ArchiveTotal() : 0;
    std::int64_t downloaded = 0;
    std::int64_t total = 0;
    bool heldBack = false;
    if (archiveFlows) {
        std::lock_guard counters(g_csDownloadCounters);
        heldBack = g_resumeOffset + dlNow > writtenEnd;
        g_downloadedSize = std::min(g_resumeOffset + dlNow, writtenEnd);
        // An unknown size keeps the total known so far rather than shrinking it to the offset.
        if (archiveTotal > 0) {
            g_totalSize = archiveTotal;
        } else if (dlTotal != 0) {
            g_totalSize = g_resumeOffset + dlTotal;
        }
        downloaded = g_downloadedSize;
        total = g_totalSize;
    }
    if (archiveFlows && transfer) {
        transfer->NoteProgress(dlTotal, dlNow, heldBack ? writtenEnd : -1);
    }
    int percent = 0;
    if (archiveFlows && dlTotal != 0 && total != 0) {
        percent = static_cast<int>(std::min<std::int64_t>(downloaded * 100 / total, 100));
    }
    g_szDownloadProgress = fmt::format("{}%", percent);
    ReportDownloadProgress(percent, g_szDownloadProgress);
    return 0;
}

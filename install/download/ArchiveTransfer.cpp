#include "install/download/ArchiveTransfer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "foundation/Logger.h"
#include "install/download/ArchiveFile.h"
#include "install/download/DownloadStop.h"
#include "install/InstallState.h"
#include "install/progress/ReportShapes.h"
#include "install/resume/ResumeState.h"
#include "platform/CurlSetup.h"

namespace {

constexpr const char* kFunction = "CGameRemoteConfig::OnDownLoad";

// Marks the transfer as running for the close, which waits for its end.
class RunningTransfer {
public:
    RunningTransfer() : m_bBegun(DownloadStop::GetInstance().BeginTransfer()) {}
    ~RunningTransfer() {
        if (m_bBegun) {
            DownloadStop::GetInstance().EndTransfer();
        }
    }
    RunningTransfer(const RunningTransfer&) = delete;
    RunningTransfer& operator=(const RunningTransfer&) = delete;
    bool Begun() const { return m_bBegun; }

private:
    bool m_bBegun;
};

}  // namespace

ArchiveTransfer::ArchiveTransfer(CURL* curl, ArchiveFile& archive, std::string url)
    : m_curl(curl), m_archive(archive), m_strUrl(std::move(url)), m_strUrlHash(HashDownloadUrl(m_strUrl)) {
    m_fileData.m_pFile = &archive;
    m_fileData.m_pTransfer = this;
    m_progressData.m_pTransfer = this;
}

ArchiveTransfer::~ArchiveTransfer() {
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
}

std::int64_t ArchiveTransfer::WrittenEnd() const {
    return m_writer ? m_writer->WrittenEnd() : m_archive.WritePosition();
}

void ArchiveTransfer::NoteProgress(std::int64_t dlTotal, std::int64_t dlNow, std::int64_t heldBackAt) {
    m_notice = {dlTotal, dlNow, heldBackAt};
}

ArchiveTransfer::Outcome ArchiveTransfer::Run() {
    const RunningTransfer running;
    if (!running.Begun()) {
        m_result = CURLE_ABORTED_BY_CALLBACK;
        return TRANSFER_FAILED;
    }
    return Transfer();
}

ArchiveTransfer::Outcome ArchiveTransfer::Transfer() {
    std::int64_t total = 0;
    const std::int64_t from = ChooseResumePoint(&total);
    if (from < 0) {
        m_result = CURLE_WRITE_ERROR;
        return TRANSFER_FAILED;
    }
    if (from > 0 && from == total) {
        return ARCHIVE_COMPLETE;
    }
    if (from > 0 && from < total) {
        LogInfo(fmt::format("断点续传开始: {}/{}", from, total), kFunction);
    }
    bool transferred = Perform(from);
    // A server that ignores the range, or whose archive changed since the partial
    // download, answers with the whole archive: start the file over instead of failing
    // at this offset on every run.
    if (!transferred && from > 0 && (m_status == 200 || m_bArchiveChanged) &&
        !DownloadStop::GetInstance().StopRequested()) {
        LogInfo("resume refused, download from 0", kFunction);
        if (!StartFromEmptyFile()) {
            m_result = CURLE_WRITE_ERROR;
            return TRANSFER_FAILED;
        }
        transferred = Perform(0);
    }
    // A partial answer may end before the archive does: ask on from where it ended, for
    // as long as each answer brings bytes.
    while (transferred && m_status == 206 && m_archiveTotal > 0 && WrittenEnd() < m_archiveTotal) {
        const std::int64_t next = WrittenEnd();
        if (next <= m_resumeFrom) {
            transferred = false;
            break;
        }
        SettleResumeState(next, m_archiveTotal, m_strUrlHash, m_strSavedValidator);
        transferred = Perform(next);
    }
    // The saved point lies beyond the archive the server holds: the next run starts over.
    if (!transferred && from > 0 && m_status == 416) {
        SettleResumeState(0, 0, "", "");
    }
    return transferred ? ARCHIVE_DOWNLOADED : TRANSFER_FAILED;
}

std::int64_t ArchiveTransfer::ChooseResumePoint(std::int64_t* total) {
    const std::string savedUrlHash = ReadResumeStateValue("urlSha256");
    const std::string savedValidator = ReadResumeStateValue("validator");
    std::int64_t savedTotal = 0;
    {
        std::lock_guard counters(g_csDownloadCounters);
        savedTotal = g_totalSize;
    }
    const std::int64_t onDisk = m_archive.Size();
    bool sameArchive = savedUrlHash == m_strUrlHash && onDisk > 0;
    if (savedValidator.empty()) {
        // Then only the address and the total tie the bytes to the archive; every answer's
        // total is checked against this one.
        sameArchive = sameArchive && savedTotal > 0 && onDisk <= savedTotal;
    } else {
        // The validator goes back into a request header: one edited into a form the file
        // never holds makes the bytes a stranger's.
        sameArchive = sameArchive && FitsResumeStateLine("validator", savedValidator) &&
                      (savedTotal <= 0 || onDisk <= savedTotal);
    }
    if (sameArchive) {
        m_strSavedValidator = savedValidator;
        m_savedTotal = savedTotal;
        m_archiveTotal = savedTotal > 0 ? savedTotal : -1;
        SettleResumeState(onDisk, savedTotal, m_strUrlHash, savedValidator);
        *total = savedTotal;
        return onDisk;
    }
    *total = 0;
    return StartFromEmptyFile() ? 0 : -1;
}

bool ArchiveTransfer::StartFromEmptyFile() {
    SettleResumeState(0, 0, "", "");
    m_strSavedValidator.clear();
    m_savedTotal = 0;
    m_archiveTotal = -1;
    if (!m_archive.Truncate()) {
        m_writeError = errno;
        return false;
    }
    return true;
}

bool ArchiveTransfer::Perform(std::int64_t from) {
    m_resumeFrom = from;
    m_archive.SetWritePosition(from);
    m_headers = DownloadHeaders();
    m_bBodyChecked = false;
    m_bBodyAccepted = false;
    m_bArchiveChanged = false;
    m_answerEnd = -1;
    m_pIfRange.reset();
    if (from > 0 && !m_strSavedValidator.empty()) {
        // libcurl sends no If-Range by itself; without it a changed archive would be
        // continued from the old one's offset.
        m_pIfRange.reset(curl_slist_append(nullptr, fmt::format("If-Range: {}", m_strSavedValidator).c_str()));
    }

    curl_easy_setopt(m_curl, CURLOPT_URL, m_strUrl.c_str());
    platform::SetUpCurlHandle(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &ArchiveTransfer::OnWrite);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_fileData);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &ArchiveTransfer::OnProgress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, &m_progressData);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(from));
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &ArchiveTransfer::OnHeader);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_pIfRange.get());
    curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, m_nStallSeconds);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, m_nStallSeconds);

    m_notice = Notice();
    m_writer.emplace(m_archive);
    m_fileData.m_pWriter = &*m_writer;
    m_result = curl_easy_perform(m_curl);
    m_status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &m_status);
    FinishWriting();
    // libcurl takes a whole archive answered to a resumed request for done when its size
    // equals the offset; that is no proof the bytes on disk belong to it.
    if (m_result != CURLE_OK || (m_status != 206 && !(m_status == 200 && from == 0))) {
        return false;
    }
    // An answer cut short of its own range by a closing server is no archive.
    return m_answerEnd < 0 || WrittenEnd() == m_answerEnd;
}

// Every byte received goes to the file before the answer is judged, also after a stop:
// the close waits for it, and what the file holds is where the next run resumes.
void ArchiveTransfer::FinishWriting() {
    const bool written = m_writer->Finish();
    if (!written) {
        m_writeError = m_writer->WriteError();
    }
    m_fileData.m_pWriter = nullptr;
    m_writer.reset();
    if (!written && m_result == CURLE_OK) {
        m_result = CURLE_WRITE_ERROR;
    }
    // The last notice counted only what was written by then: now the rest is.
    if (m_notice.heldBackAt >= 0 && WrittenEnd() > m_notice.heldBackAt) {
        OnProgress(&m_progressData, m_notice.dlTotal, m_notice.dlNow, 0, 0);
    }
}

bool ArchiveTransfer::AcceptBody() {
    if (!m_bBodyChecked) {
        m_bBodyChecked = true;
        m_bBodyAccepted = CheckAnswer();
    }
    return m_bBodyAccepted;
}

bool ArchiveTransfer::CheckAnswer() {
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    if (status == 206) {
        if (!CheckRange()) {
            return false;
        }
    } else if (status == 200 && m_resumeFrom == 0) {
        curl_off_t length = -1;
        curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        m_archiveTotal = length > 0 ? length : -1;
    } else {
        return false;
    }
    return m_resumeFrom > 0 || StoreNewArchive();
}

bool ArchiveTransfer::CheckRange() {
    const auto range = ParseContentRange(m_headers.ContentRangeText());
    if (!range || range->first != m_resumeFrom) {
        return false;
    }
    m_answerEnd = range->last + 1;
    if (m_resumeFrom == 0) {
        m_archiveTotal = range->total;
        return true;
    }
    // A server that ignores If-Range may continue a different archive at this offset, and
    // so may one without validators: the validator it echoes and the archive's total tie
    // the answer to the bytes on disk. Without a validator the total must be given, and equal.
    const std::string validator = m_headers.Validator();
    bool sameArchive = m_strSavedValidator.empty() || validator.empty() || validator == m_strSavedValidator;
    if (range->total >= 0) {
        sameArchive = sameArchive && (m_savedTotal <= 0 || range->total == m_savedTotal);
    } else {
        sameArchive = sameArchive && !m_strSavedValidator.empty() &&
                      (m_savedTotal <= 0 || range->last < m_savedTotal);
    }
    if (!sameArchive) {
        m_bArchiveChanged = true;
        return false;
    }
    m_archiveTotal = range->total >= 0 ? range->total : (m_savedTotal > 0 ? m_savedTotal : -1);
    return true;
}

bool ArchiveTransfer::StoreNewArchive() {
    // The first byte of a new archive: its identity goes on disk before the byte does.
    m_strSavedValidator = m_headers.Validator();
    m_savedTotal = m_archiveTotal > 0 ? m_archiveTotal : 0;
    if (SettleResumeState(0, m_savedTotal, m_strUrlHash, m_strSavedValidator)) {
        return true;
    }
    const int error = errno;
    LogError(fmt::format("{}: {}", ResumeStatePath(), std::strerror(error)), kFunction);
    // A folder in the state's place holds no identity that could be taken for these
    // bytes: the archive still comes, it only cannot resume.
    std::error_code ec;
    return std::filesystem::is_directory(ResumeStatePath(), ec);
}

std::size_t ArchiveTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* transfer = static_cast<ArchiveTransfer*>(userData);
    // Lines after the body has begun are its trailers.
    if (!transfer->m_bBodyChecked) {
        transfer->m_headers.OnLine(std::string_view(data, size * count));
    }
    return size * count;
}

std::size_t ArchiveTransfer::OnWrite(char* data, std::size_t size, std::size_t count, void* userData) {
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

int ArchiveTransfer::OnProgress(void* userData, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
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

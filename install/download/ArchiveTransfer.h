// One run's transfer of the game archive into the archive file: the resume decision,
// the request, and its libcurl callbacks, which write the bytes, keep the download
// counters and report the progress.
//
// The archive file only ever holds a prefix of the archive that the resume state names
// (the address, the server's validator when it gave one, and the total): a new archive's
// identity is stored before its first byte is written, a resumed request carries that
// validator in If-Range, and only the body of an answer that continues the file exactly
// reaches it, written at the offset it belongs to. So the file's own size is where a run
// resumes, whatever offset an earlier close managed to save.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "install/download/ArchiveWriter.h"
#include "install/download/DownloadHeaders.h"
#include "platform/CurlHandles.h"

class ArchiveFile;
class ArchiveTransfer;

// User data of the write callback: OnWrite, and CGameRemoteConfig::OnWriteFileData, which
// hands its calls on to it.
struct DownloadFileData {
    ArchiveFile* m_pFile = nullptr;
    // While set, the blocks go through it and are written on its thread; none: each is
    // written to m_pFile at once.
    ArchiveWriter* m_pWriter = nullptr;
    // Decides whether an answer's body may reach the file; none: every block is written.
    ArchiveTransfer* m_pTransfer = nullptr;
};

// User data of the progress callback: OnProgress, and CGameRemoteConfig::OnDownloadProgress,
// which hands its calls on to it.
struct DownloadProgressData {
    // Counters follow only an answer whose body reaches the file; none: every notice.
    ArchiveTransfer* m_pTransfer = nullptr;
};

class ArchiveTransfer {
public:
    enum Outcome { ARCHIVE_COMPLETE, ARCHIVE_DOWNLOADED, TRANSFER_FAILED };

    // No byte for this long fails the transfer, as does a connect that takes longer.
    static constexpr long kStallSeconds = 30;
    static constexpr long kReceiveBufferSize = 512 * 1024;

    // `archive` is the open archive file; the handle and the file stay the caller's.
    ArchiveTransfer(CURL* curl, ArchiveFile& archive, std::string url);
    ~ArchiveTransfer();
    ArchiveTransfer(const ArchiveTransfer&) = delete;
    ArchiveTransfer& operator=(const ArchiveTransfer&) = delete;

    void SetStallSeconds(long seconds) { m_nStallSeconds = seconds; }

    // The write callback: writes the block to the file, through the writer while one is
    // set. 0, which ends the transfer, without a file, after a stop, for the body of an
    // answer that does not continue the file, and when the block cannot be written.
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* userData);
    // The progress callback: the download counters, the percent text and the download
    // progress report; 1 (which ends the transfer) once a stop is asked for, else 0.
    static int OnProgress(void* userData, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow);

    // Decides where to resume and transfers. ARCHIVE_COMPLETE: the file already holds
    // the whole archive and no request was made. Fails at once, without a request, once
    // the main window has closed (DownloadStop).
    Outcome Run();
    CURLcode Result() const { return m_result; }
    long Status() const { return m_status; }
    // The system's error (errno) of a failed write to the archive file; 0 when none failed.
    int WriteError() const { return m_writeError; }

private:
    // For the write callback: true when the current answer's body may reach the file.
    bool AcceptBody();
    // For the progress callback: true once the current answer's body reaches the file.
    bool BodyAccepted() const { return m_bBodyChecked && m_bBodyAccepted; }
    // For the progress callback: the archive's whole size when an answer or the resume
    // state gave it, else 0.
    std::int64_t ArchiveTotal() const { return m_archiveTotal > 0 ? m_archiveTotal : 0; }
    // The end of what the file holds of the archive.
    std::int64_t WrittenEnd() const;
    // For the progress callback: the notice it has just counted; `heldBackAt` is the
    // written end that held the count back, -1 when nothing did.
    void NoteProgress(std::int64_t dlTotal, std::int64_t dlNow, std::int64_t heldBackAt);

    Outcome Transfer();
    std::int64_t ChooseResumePoint(std::int64_t* total);
    bool StartFromEmptyFile();
    bool Perform(std::int64_t from);
    void FinishWriting();
    bool CheckAnswer();
    bool CheckRange();
    bool StoreNewArchive();
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* userData);

    CURL* m_curl;
    ArchiveFile& m_archive;
    std::string m_strUrl;
    std::string m_strUrlHash;
    long m_nStallSeconds = kStallSeconds;
    DownloadFileData m_fileData;
    DownloadProgressData m_progressData;
    platform::CurlSlist m_pIfRange;
    // What the resume state said of the bytes on disk.
    std::string m_strSavedValidator;
    std::int64_t m_savedTotal = 0;

    // The current request and its last answer's headers.
    std::int64_t m_resumeFrom = 0;
    DownloadHeaders m_headers;
    bool m_bBodyChecked = false;
    bool m_bBodyAccepted = false;
    bool m_bArchiveChanged = false;
    // Of the archive: its whole size (-1 unknown), and where the current answer's body ends.
    std::int64_t m_archiveTotal = -1;
    std::int64_t m_answerEnd = -1;

    CURLcode m_result = CURLE_OK;
    long m_status = 0;
    int m_writeError = 0;

    // The current request's writer, and the last progress notice of its body.
    std::optional<ArchiveWriter> m_writer;
    struct Notice {
        std::int64_t dlTotal = 0;
        std::int64_t dlNow = 0;
        std::int64_t heldBackAt = -1;
    };
    Notice m_notice;
};

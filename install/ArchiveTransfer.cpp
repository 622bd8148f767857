/*
 * Downloads the game archive into an already open file, and resumes from the bytes on disk when
 * the saved URL hash and validator match. Run picks the resume point and calls Perform. When a
 * resume is refused or the archive has changed, Run truncates the file and downloads again from 0.
 * During a transfer, OnHeader collects ETag, Last-Modified and Content-Range for each response.
 * AcceptBody judges that answer once, and for a new archive it stores the archive's identity
 * before any body byte.
 */
#include "install/ArchiveTransfer.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <mutex>
#include <string_view>

#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "install/ResumeState.h"

namespace {

constexpr const char* kFunction = "CGameRemoteConfig::OnDownLoad";

// 200 and 206 are the only statuses treated as carrying archive bytes.
bool IsArchiveStatus(long status) { return status == 200 || status == 206; }

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    // Whitespace-only text gives an empty view.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Takes a decimal number and then `end` (none when 0) off the front of `text`.
bool TakeNumber(std::string_view& text, std::int64_t& number, char end) {
    // from_chars takes an optional leading '-' but no '+' or space; next == data means no digits
    // were read.
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || next == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    if (end == 0) {
        // With no terminator the number must end the text: "1000" passes, "1000 " fails.
        return text.empty();
    }
    if (text.empty() || text.front() != end) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// "bytes first-last/total" with a known total.
bool ParseContentRange(std::string_view value, std::int64_t& first, std::int64_t& last,
                       std::int64_t& total) {
    constexpr std::string_view kUnit = "bytes ";
    if (value.substr(0, kUnit.size()) != kUnit) {
        return false;
    }
    value.remove_prefix(kUnit.size());
    // E.g. "bytes 500-999/1000" gives first 500, last 999, total 1000.
    return TakeNumber(value, first, '-') && TakeNumber(value, last, '/') &&
           TakeNumber(value, total, 0);
}

}  // namespace

ArchiveTransfer::ArchiveTransfer(CURL* curl, std::FILE* archive, std::string url, CWebDlg* pMainDlg)
    : m_curl(curl), m_pFile(archive), m_strUrl(std::move(url)), m_strUrlHash(HashDownloadUrl(m_strUrl)) {
    // Both callback records point back to this object, so it has to stay in place while libcurl
    // may call them.
    m_fileData.m_pFile = archive;
    m_fileData.m_pTransfer = this;
    m_progressData.m_pMainDlg = pMainDlg;
    m_progressData.m_pTransfer = this;
}

ArchiveTransfer::~ArchiveTransfer() {
    // The header list is detached from the handle before it is freed, so the handle keeps no
    // pointer into freed memory.
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(m_pIfRange);
}

ArchiveTransfer::Outcome ArchiveTransfer::Run() {
    std::int64_t total = 0;
    const std::int64_t from = ChooseResumePoint(&total);
    // A negative point means the file could not be emptied.
    if (from < 0) {
        m_result = CURLE_WRITE_ERROR;
        return TRANSFER_FAILED;
    }
    // The disk already holds the whole saved total, e.g. 1000 bytes on disk of 1000, so nothing is
    // fetched.
    if (from > 0 && from == total) {
        return ARCHIVE_COMPLETE;
    }
    // The line is logged only for a real partial resume. An unknown total (0) fails from < total,
    // so it is not logged.
    if (from > 0 && from < total) {
        Logger::GetInstance()->Info(fmt::format("断点续传开始: {}/{}", from, total), kFunction,
                                    __FILE__, __LINE__);
    }
    bool transferred = Perform(from);
    // A server that ignores the range, or whose archive changed since the partial
    // download, answers with the whole archive: start the file over instead of failing
    // at this offset on every run.
    if (!transferred && from > 0 && (m_status == 200 || m_bArchiveChanged)) {
        Logger::GetInstance()->Info("resume refused, download from 0", kFunction, __FILE__, __LINE__);
        if (!StartFromEmptyFile()) {
            m_result = CURLE_WRITE_ERROR;
            return TRANSFER_FAILED;
        }
        // Perform(0) sends no If-Range and writes into the now empty file.
        transferred = Perform(0);
    }
    // The saved point lies beyond the archive the server holds: the next run starts over.
    if (!transferred && from > 0 && m_status == 416) {
        // Only the saved state is cleared. On the next run ChooseResumePoint finds no validator
        // and truncates the file.
        StoreDownloadState(0, 0, "", "");
    }
    return transferred ? ARCHIVE_DOWNLOADED : TRANSFER_FAILED;
}

std::int64_t ArchiveTransfer::ChooseResumePoint(std::int64_t* total) {
    CGameRemoteConfig* service = CGameRemoteConfig::GetInstance();
    const std::string savedUrlHash = service->ReadDownloadState("urlSha256");
    const std::string savedValidator = service->ReadDownloadState("validator");
    std::int64_t savedTotal = 0;
    {
        // g_totalSize is shared, so it is read under g_csDownloadCounters.
        std::lock_guard counters(g_csDownloadCounters);
        savedTotal = g_totalSize;
    }
    struct stat info {};
    // A failing fstat counts as an empty file, which forces a fresh start.
    const std::int64_t onDisk = ::fstat(::fileno(m_pFile), &info) == 0 ? info.st_size : 0;
    // The validator goes back into a request header: one edited into a form the file
    // never holds counts as none.
    const bool sameArchive = !savedValidator.empty() && FitsResumeStateLine("validator", savedValidator) &&
                             savedUrlHash == m_strUrlHash;
    // A resume needs bytes on disk that do not exceed a known total; an unknown total (0 or less)
    // accepts any size. E.g. 600 on disk of a saved 1000 resumes at 600, while 1200 on disk starts
    // over.
    if (sameArchive && onDisk > 0 && (savedTotal <= 0 || onDisk <= savedTotal)) {
        m_strSavedValidator = savedValidator;
        StoreDownloadState(onDisk, savedTotal, m_strUrlHash, savedValidator);
        *total = savedTotal;
        return onDisk;
    }
    *total = 0;
    return StartFromEmptyFile() ? 0 : -1;
}

bool ArchiveTransfer::StartFromEmptyFile() {
    StoreDownloadState(0, 0, "", "");
    // The stream is flushed first, so no buffered bytes of the old content reach the file after it
    // is truncated; either failure gives false.
    return std::fflush(m_pFile) == 0 && ::ftruncate(::fileno(m_pFile), 0) == 0;
}

bool ArchiveTransfer::Perform(std::int64_t from) {
    // Per-attempt state is reset, so a retry through Perform(0) inherits no headers, verdict or
    // changed flag from the refused attempt.
    m_resumeFrom = from;
    m_strEtag.clear();
    m_strLastModified.clear();
    m_strContentRange.clear();
    m_bBodyChecked = false;
    m_bBodyAccepted = false;
    m_bArchiveChanged = false;
    // The previous If-Range list is freed before a new one is built, and the handle is given the
    // new pointer, or null, further down.
    curl_slist_free_all(m_pIfRange);
    m_pIfRange = nullptr;
    if (from > 0) {
        // libcurl sends no If-Range by itself; without it a changed archive would be
        // continued from the old one's offset.
        m_pIfRange = curl_slist_append(nullptr, fmt::format("If-Range: {}", m_strSavedValidator).c_str());
    }

    curl_easy_setopt(m_curl, CURLOPT_URL, m_strUrl.c_str());
    curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CGameRemoteConfig::OnWriteFileData);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_fileData);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CGameRemoteConfig::OnDownloadProgress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, &m_progressData);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    // When from is non-zero, libcurl asks for the range that starts at that offset; 0 asks for the
    // whole archive.
    curl_easy_setopt(m_curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(from));
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &ArchiveTransfer::OnHeader);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_pIfRange);
    // Both the request and any redirect are limited to http or https, and to at most kMaxRedirects
    // hops.
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    // The transfer aborts when under 1 byte per second arrives for m_nStallSeconds; the same count
    // limits the connect phase.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, m_nStallSeconds);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, m_nStallSeconds);

    m_result = curl_easy_perform(m_curl);
    // The status is reset first, so a response-less failure leaves 0 rather than the previous
    // attempt's status.
    m_status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &m_status);
    // libcurl takes a whole archive answered to a resumed request for done when its size
    // equals the offset; that is no proof the bytes on disk belong to it.
    return m_result == CURLE_OK && IsArchiveStatus(m_status) && !(from > 0 && m_status == 200);
}

bool ArchiveTransfer::AcceptBody() {
    // The verdict is decided on the first call after each Perform and reused for every later call.
    if (!m_bBodyChecked) {
        m_bBodyChecked = true;
        m_bBodyAccepted = CheckAnswer();
    }
    return m_bBodyAccepted;
}

bool ArchiveTransfer::CheckAnswer() {
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    // A 206 has to start exactly at the resume offset and run to the archive's last byte.
    if (!IsArchiveStatus(status) || (status == 206 && !RangeContinuesFile())) {
        return false;
    }
    if (m_resumeFrom == 0) {
        // The first byte of a new archive: its identity goes on disk before the byte does.
        curl_off_t length = -1;
        curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // A failed store rejects the body. An unknown length (-1) or a zero length stores total 0.
        return StoreDownloadState(0, length > 0 ? length : 0, m_strUrlHash, AnswerValidator());
    }
    // A resumed request that is answered with 200 is rejected here, and Run then restarts from 0.
    if (status != 206) {
        return false;
    }
    // A server that ignores If-Range may continue a different archive at this offset.
    const std::string validator = AnswerValidator();
    // An answer without a usable validator is accepted on its Content-Range alone.
    if (!validator.empty() && validator != m_strSavedValidator) {
        m_bArchiveChanged = true;
        return false;
    }
    return true;
}

bool ArchiveTransfer::RangeContinuesFile() const {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = 0;
    // E.g. resuming at 600 of 1000 needs "bytes 600-999/1000"; "bytes 600-799/1000" fails, because
    // the range must reach the end.
    return ParseContentRange(m_strContentRange, first, last, total) && first == m_resumeFrom &&
           last + 1 == total;
}

std::string ArchiveTransfer::AnswerValidator() const {
    // A weak ETag cannot be sent in If-Range.
    if (!m_strEtag.empty() && m_strEtag.rfind("W/", 0) != 0 &&
        FitsResumeStateLine("validator", m_strEtag)) {
        return m_strEtag;
    }
    if (!m_strLastModified.empty() && FitsResumeStateLine("validator", m_strLastModified)) {
        return m_strLastModified;
    }
    return {};
}

void ArchiveTransfer::OnHeaderLine(std::string_view line) {
    if (m_bBodyChecked) {
        return;  // trailers of the body
    }
    const std::string_view text = Trim(line);
    // Each status line, including those of redirects and interim responses, starts a new response,
    // so the headers of an earlier one are dropped.
    if (text.rfind("HTTP/", 0) == 0) {
        m_strEtag.clear();
        m_strLastModified.clear();
        m_strContentRange.clear();
        return;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view name = Trim(text.substr(0, colon));
    // Names are matched without regard to case, and a later header of the same name replaces the
    // earlier value.
    const std::string value(Trim(text.substr(colon + 1)));
    if (EqualsIgnoreCase(name, "ETag")) {
        m_strEtag = value;
    } else if (EqualsIgnoreCase(name, "Last-Modified")) {
        m_strLastModified = value;
    } else if (EqualsIgnoreCase(name, "Content-Range")) {
        m_strContentRange = value;
    }
}

std::size_t ArchiveTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* userData) {
    static_cast<ArchiveTransfer*>(userData)->OnHeaderLine(std::string_view(data, size * count));
    // Answering the full size tells libcurl that every header byte was taken; any other count
    // aborts the transfer.
    return size * count;
}

/*
 * Each request to "/vk.zip" goes to Serve, which copies the shared Settings under m_mutex and logs
 * its Range and If-Range headers in the same step. It then answers with the error page, a 416, a
 * 206 range or the whole body. The body goes out through a content provider that calls SendBody
 * for each chunk, and SendBody drops, stalls or throttles by the copied settings. Settings holds
 * the Body by shared_ptr, so a running answer keeps its bytes when SetArchive or ServeFile
 * replaces them. The destructor raises m_stopping before stopping the loopback so stalled answers
 * can end.
 */
#include "support/ArchiveServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "testkit/MappedFile.h"
#include "testkit/RandomBytes.h"
#include "testkit/Throttle.h"
#include "testkit/WaitUntil.h"

namespace {

// "bytes=first-" or "bytes=first-last"; false for anything else (served whole).
bool ParseRange(const std::string& value, std::int64_t& first, std::int64_t& last) {
    // The first sscanf returns 2 only for "first-last" with nothing after it, since a trailing
    // character makes it 3. The second returns 1 only for "first-" at the end. "bytes=0-1,5-6"
    // fails both and is served whole.
    char tail = 0;
    long long a = 0;
    long long b = -1;
    if (std::sscanf(value.c_str(), "bytes=%lld-%lld%c", &a, &b, &tail) == 2 ||
        std::sscanf(value.c_str(), "bytes=%lld-%c", &a, &tail) == 1) {
        // For "bytes=100-", b keeps its -1, which Serve reads as "to the end". A suffix range
        // "bytes=-500" is read as a = -500 and rejected by the a >= 0 check.
        first = a;
        last = b;
        return a >= 0;
    }
    return false;
}

}  // namespace

// owned holds bytes given by SetArchive and mapped keeps a file mapping alive; bytes views
// whichever one is set.
struct ArchiveServer::Body {
    std::string owned;
    std::shared_ptr<const MappedFile> mapped;
    std::string_view bytes;
};

std::string MakeArchiveBytes(std::size_t size, unsigned seed) { return RandomBytes(seed).Next(size); }

ArchiveServer::ArchiveServer() {
    m_loopback.Server().Get("/vk.zip", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    });
    // Gives the settings a Body from the start, because Serve dereferences settings.body without a
    // null check.
    SetArchive("", "");
}

ArchiveServer::~ArchiveServer() {
    // Stalled answers end, and every request thread is done before the members go.
    m_stopping = true;
    m_loopback.Stop();
}

std::string ArchiveServer::Start() { return m_loopback.Start(); }

// Builds a new Body instead of changing the current one, because answers already running keep the
// old one through their copy of the settings.
void ArchiveServer::SetArchive(std::string content, std::string etag, std::string lastModified) {
    auto body = std::make_shared<Body>();
    body->owned = std::move(content);
    // The view points into owned of the same heap Body, which is never moved afterwards, so it
    // stays valid for as long as the Body lives.
    body->bytes = body->owned;
    std::lock_guard lock(m_mutex);
    m_settings.body = std::move(body);
    m_settings.etag = std::move(etag);
    m_settings.lastModified = std::move(lastModified);
}

void ArchiveServer::ServeFile(const std::string& path, std::string etag) {
    auto body = std::make_shared<Body>();
    body->mapped = MappedFile::Open(path);
    // Throws before touching m_settings, so the previous archive is still served.
    if (!body->mapped) {
        throw std::runtime_error("cannot map " + path);
    }
    body->bytes = body->mapped->Bytes();
    std::lock_guard lock(m_mutex);
    m_settings.body = std::move(body);
    m_settings.etag = std::move(etag);
    // A mapped file is validated only by its ETag.
    m_settings.lastModified.clear();
}

// Each setter only changes m_settings under the lock; an answer in progress keeps the copy it
// took.
void ArchiveServer::SetIgnoreRanges(bool ignore) {
    std::lock_guard lock(m_mutex);
    m_settings.ignoreRanges = ignore;
}

void ArchiveServer::SetIgnoreIfRange(bool ignore) {
    std::lock_guard lock(m_mutex);
    m_settings.ignoreIfRange = ignore;
}

void ArchiveServer::SetUnknownTotalInRanges(bool unknown) {
    std::lock_guard lock(m_mutex);
    m_settings.unknownTotalInRanges = unknown;
}

void ArchiveServer::SetMaxRangeLength(std::int64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_settings.maxRangeLength = bytes;
}

void ArchiveServer::SetErrorStatus(int status, std::string body) {
    std::lock_guard lock(m_mutex);
    m_settings.errorStatus = status;
    m_settings.errorBody = std::move(body);
}

void ArchiveServer::SetDropAfter(std::int64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_settings.dropAfter = bytes;
}

void ArchiveServer::SetStallAfter(std::int64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_settings.stallAfter = bytes;
}

void ArchiveServer::SetBytesPerSecond(std::int64_t rate) {
    std::lock_guard lock(m_mutex);
    m_settings.bytesPerSecond = rate;
}

std::vector<ArchiveServer::Seen> ArchiveServer::ArchiveRequests() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

void ArchiveServer::Serve(const httplib::Request& request, httplib::Response& response) {
    // httplib 0.11 cuts every answer to the request's Range header, error pages and
    // whole-archive answers included; this server answers ranges itself. The request
    // object is the server's own, not const.
    const_cast<httplib::Request&>(request).ranges.clear();
    // The copy and the log entry are made under one lock, so each logged request matches the
    // settings it was answered with. Requests answered with an error page are logged too.
    Settings settings;
    {
        std::lock_guard lock(m_mutex);
        settings = m_settings;
        m_seen.push_back({request.get_header_value("Range"), request.get_header_value("If-Range")});
    }
    // The error page replaces everything else: no validators are sent and the Range header is not
    // used.
    if (settings.errorStatus != 0) {
        response.status = settings.errorStatus;
        response.set_content(settings.errorBody, "text/html");
        return;
    }
    if (!settings.etag.empty()) {
        response.set_header("ETag", settings.etag);
    }
    if (!settings.lastModified.empty()) {
        response.set_header("Last-Modified", settings.lastModified);
    }
    const auto size = static_cast<std::int64_t>(settings.body->bytes.size());
    std::int64_t first = 0;
    std::int64_t last = size - 1;
    const std::string ifRange = request.get_header_value("If-Range");
    // A weak ETag ("W/...") never counts as a match, even when it equals settings.etag, so such a
    // request gets the whole archive with status 200. An If-Range that matches neither validator
    // also gets the whole archive.
    const bool sameArchive = ifRange.empty() || settings.ignoreIfRange ||
                             (ifRange == settings.etag && ifRange.rfind("W/", 0) != 0) ||
                             ifRange == settings.lastModified;
    response.status = 200;
    if (!settings.ignoreRanges && sameArchive && request.has_header("Range") &&
        ParseRange(request.get_header_value("Range"), first, last)) {
        if (first >= size) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        // "bytes=100-" (last -1) and "bytes=100-5000" both end at 999 for a 1000-byte archive.
        last = (last < 0 || last >= size) ? size - 1 : last;
        if (settings.maxRangeLength > 0) {
            // First 100 with a cap of 50 gives last 149, so 50 bytes are sent and reported as
            // "100-149".
            last = std::min(last, first + settings.maxRangeLength - 1);
        }
        response.status = 206;
        response.set_header("Content-Range",
                            "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                (settings.unknownTotalInRanges ? std::string("*") : std::to_string(size)));
    } else {
        // ParseRange may already have written a negative first from a rejected suffix range, so
        // both ends are set again.
        first = 0;
        last = size - 1;
    }
    // Held by shared_ptr so the throttle outlives Serve and keeps one pace across every call the
    // provider gets for this answer.
    auto throttle = std::make_shared<Throttle>(settings.bytesPerSecond, 50);
    response.set_content_provider(
        static_cast<std::size_t>(last - first + 1), "application/zip",
        [this, settings, first, throttle](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return SendBody(settings, first, static_cast<std::int64_t>(offset), length, *throttle, sink);
        });
}

bool ArchiveServer::SendBody(const Settings& settings, std::int64_t first, std::int64_t sent,
                             std::size_t length, Throttle& throttle, httplib::DataSink& sink) {
    // Returning false ends the answer and closes the connection partway through the body.
    if (settings.dropAfter >= 0 && sent >= settings.dropAfter) {
        return false;
    }
    if (settings.stallAfter >= 0 && sent >= settings.stallAfter) {
        WaitUntil([this] { return m_stopping.load(); }, std::chrono::seconds(60));
        return false;
    }
    // The chunk is cut so the answer stops exactly at a limit. With dropAfter 1000, sent 600 and
    // length 4096, it sends 400; the next call starts at 1000 and meets the check above.
    std::size_t chunk = length;
    for (const std::int64_t limit : {settings.dropAfter, settings.stallAfter}) {
        if (limit >= 0) {
            chunk = std::min(chunk, static_cast<std::size_t>(limit - sent));
        }
    }
    // Range first 100 and sent 50 read from byte 150 of the archive.
    return throttle.Send(sink, settings.body->bytes.data() + first + sent, chunk);
}

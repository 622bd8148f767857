// A download server on 127.0.0.1 serving one archive at "/vk.zip" the way a download
// server does: byte ranges (206, 416), an ETag and a Last-Modified checked against
// If-Range. On request it misbehaves as servers do: ignores ranges or If-Range, answers
// ranges short or without their total, answers with an error page, drops or stalls the
// connection after some bytes, sends slowly.
// Settings may change between requests; an answer keeps the archive it started with.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/LoopbackServer.h"

class Throttle;

// Reproducible archive-like bytes: RandomBytes of the seed.
std::string MakeArchiveBytes(std::size_t size, unsigned seed);

class ArchiveServer {
public:
    ArchiveServer();
    ~ArchiveServer();

    // Extra routes (redirects) go on Loopback().Server() before Start().
    LoopbackServer& Loopback() { return m_loopback; }
    std::string Start();
    std::string ArchiveUrl() const { return m_loopback.BaseUrl() + "/vk.zip"; }

    // Empty validators are not sent.
    void SetArchive(std::string content, std::string etag, std::string lastModified = "");
    // Serves a file mapped into memory: large archives without a copy.
    void ServeFile(const std::string& path, std::string etag);
    void SetIgnoreRanges(bool ignore);
    void SetIgnoreIfRange(bool ignore);
    // Partial answers name no total ("bytes first-last/*").
    void SetUnknownTotalInRanges(bool unknown);
    // Partial answers carry at most this many bytes, ending before the archive does; -1: no cap.
    void SetMaxRangeLength(std::int64_t bytes);
    // Every answer is this status with this body; 0 serves the archive again.
    void SetErrorStatus(int status, std::string body = "");
    // After this many body bytes of an answer the connection is closed, or held open
    // without sending (a stall) until the server stops; -1: never.
    void SetDropAfter(std::int64_t bytes);
    void SetStallAfter(std::int64_t bytes);
    // 0: as fast as the connection goes.
    void SetBytesPerSecond(std::int64_t rate);

    struct Seen {
        std::string range;
        std::string ifRange;
    };
    std::vector<Seen> ArchiveRequests() const;

private:
    struct Body;
    struct Settings {
        std::shared_ptr<const Body> body;
        std::string etag;
        std::string lastModified;
        bool ignoreRanges = false;
        bool ignoreIfRange = false;
        bool unknownTotalInRanges = false;
        std::int64_t maxRangeLength = -1;
        int errorStatus = 0;
        std::string errorBody;
        std::int64_t dropAfter = -1;
        std::int64_t stallAfter = -1;
        std::int64_t bytesPerSecond = 0;
    };

    void Serve(const httplib::Request& request, httplib::Response& response);
    bool SendBody(const Settings& settings, std::int64_t first, std::int64_t sent,
                  std::size_t length, Throttle& throttle, httplib::DataSink& sink);

    LoopbackServer m_loopback;
    mutable std::mutex m_mutex;
    Settings m_settings;
    std::vector<Seen> m_seen;
    std::atomic<bool> m_stopping{false};
};

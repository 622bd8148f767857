// What the archive transfer reads of an answer's headers: the validators (ETag,
// Last-Modified) and the Content-Range of a partial answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "bytes first-last/total"; total -1 for "*" (unknown). Always 0 <= first <= last, and
// last < total when the total is known.
struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = -1;
};
std::optional<ContentRange> ParseContentRange(std::string_view value);

// The headers of one answer, fed line by line as libcurl hands them over; a status line
// starts a new answer (after a redirect or an interim answer).
class DownloadHeaders {
public:
    void OnLine(std::string_view line);

    // The validator to send back in If-Range: a strong ETag, else Last-Modified; empty
    // when neither can be stored in the resume state.
    std::string Validator() const;
    const std::string& ContentRangeText() const { return m_strContentRange; }

private:
    std::string m_strEtag;
    std::string m_strLastModified;
    std::string m_strContentRange;
};

/*
 * Keeps only the ETag, Last-Modified and Content-Range values of an HTTP answer, fed one header
 * line at a time, and parses a Content-Range value into its numbers. Names are matched without
 * regard to case and values are trimmed. A status line clears everything kept, so after redirects
 * or interim answers only the last answer's values remain. Validator then picks from what is kept
 * the value to send back in If-Range.
 */
#include "install/download/DownloadHeaders.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "install/resume/ResumeState.h"

namespace {

// Strips spaces, tabs and line ends from both ends. An empty or all-blank text gives an empty
// view: " ab\r\n" gives "ab".
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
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

// Takes decimal digits (no sign) and then `end` (none when 0) off the front of `text`.
bool TakeNumber(std::string_view& text, std::int64_t& number, char end) {
    std::uint64_t value = 0;
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Fails when there are no digits (next stays at the start), when the value overflows uint64,
    // or when it is above int64's maximum, so the cast below never wraps. Parsing into an unsigned
    // type accepts no '-', so a negative number fails too.
    if (error != std::errc() || next == text.data() ||
        value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return false;
    }
    number = static_cast<std::int64_t>(value);
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    // With no end character the number must finish the text, so "12x" fails.
    if (end == 0) {
        return text.empty();
    }
    if (text.empty() || text.front() != end) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) {
    constexpr std::string_view kUnit = "bytes ";
    if (value.substr(0, kUnit.size()) != kUnit) {
        return std::nullopt;
    }
    value.remove_prefix(kUnit.size());
    ContentRange range;
    if (!TakeNumber(value, range.first, '-') || !TakeNumber(value, range.last, '/')) {
        return std::nullopt;
    }
    if (value != "*" && !TakeNumber(value, range.total, 0)) {
        return std::nullopt;
    }
    // Rejects a backwards range and one reaching past a known total: "bytes 5-4/10" and "bytes
    // 0-10/10" both fail.
    if (range.first > range.last || (range.total >= 0 && range.last >= range.total)) {
        return std::nullopt;
    }
    return range;
}

void DownloadHeaders::OnLine(std::string_view line) {
    const std::string_view text = Trim(line);
    // Clearing everything here keeps a redirect's or interim answer's headers from mixing with the
    // final answer's.
    if (text.rfind("HTTP/", 0) == 0) {
        *this = DownloadHeaders();
        return;
    }
    // Lines with no colon, such as the blank line that ends the headers, are ignored.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view name = Trim(text.substr(0, colon));
    std::string value(Trim(text.substr(colon + 1)));
    if (EqualsIgnoreCase(name, "ETag")) {
        m_strEtag = std::move(value);
    } else if (EqualsIgnoreCase(name, "Last-Modified")) {
        m_strLastModified = std::move(value);
    } else if (EqualsIgnoreCase(name, "Content-Range")) {
        m_strContentRange = std::move(value);
    }
}

std::string DownloadHeaders::Validator() const {
    // A weak ETag cannot be sent in If-Range.
    if (!m_strEtag.empty() && m_strEtag.rfind("W/", 0) != 0 && FitsResumeStateLine("validator", m_strEtag)) {
        return m_strEtag;
    }
    if (!m_strLastModified.empty() && FitsResumeStateLine("validator", m_strLastModified)) {
        return m_strLastModified;
    }
    return {};
}

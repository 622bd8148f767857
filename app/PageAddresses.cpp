/*
 * Builds the addresses the page layer opens from the entry address, the program word and the
 * build's game site. It also tests whether an address is a web address.
 */
#include "app/PageAddresses.h"

#include <fmt/format.h>
#include <strings.h>

#include "foundation/BuildSettings.h"

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

std::string PercentEncode(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        // Every byte outside the RFC 3986 unreserved set becomes %XX in upper-case hex, and this
        // includes each byte of a multi-byte UTF-8 character. For example, "a b&.exe" gives
        // "a%20b%26.exe".
        out += IsUnreserved(c) ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace

std::string BuildEntryAddress(const std::string& entryUrl, const std::string& programWord) {
    const char* separator = entryUrl.find('?') != std::string::npos ? "&" : "?";
    // A program word with no "/" or "\" gives an empty file name, so "fileName=" is appended with
    // no value.
    const std::size_t slash = programWord.find_last_of("/\\");
    const std::string fileName =
        slash == std::string::npos ? std::string() : programWord.substr(slash + 1);
    // Encoded so that a "&", "#" or blank in the file name cannot change the address.
    return fmt::format("{}{}fileName={}", entryUrl, separator, PercentEncode(fileName));
}

bool IsWebAddress(const std::string& address) {
    // strncasecmp stops at the first mismatch or at the end of the string, so a short address such
    // as "http" answers false.
    return strncasecmp(address.c_str(), "http://", 7) == 0 ||
           strncasecmp(address.c_str(), "https://", 8) == 0;
}

std::string GamePageAddress() { return std::string(BuildGameSite()) + "/"; }

std::string HomePageAddress() { return BuildGameSite(); }

std::string FaqPageAddress() { return std::string(BuildGameSite()) + "/faq/"; }

/*
 * Derives a browser-style origin text from an address by hand, reading the scheme, then the
 * authority, then the host and port. It answers "null" at the first part that is malformed.
 * IsOfOrigin compares an address with such a text.
 */
#include "app/PageOrigin.h"

#include <string_view>

namespace {

constexpr const char* kNoOrigin = "null";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSchemeChar(char c, bool first) {
    const char l = Lower(c);
    if (l >= 'a' && l <= 'z') {
        return true;
    }
    // Digits, "+", "-" and "." are allowed only after the first character, so "1http:" and "+x:"
    // give "null".
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

std::string DefaultPort(const std::string& scheme) {
    if (scheme == "http") {
        return "80";
    }
    return scheme == "https" ? "443" : "";
}

}  // namespace

std::string PageOrigin(const std::string& address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0) {
        return kNoOrigin;
    }
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(address[i], i == 0)) {
            return kNoOrigin;
        }
        scheme += Lower(address[i]);
    }
    // Only an address with "//" after the scheme has a host, so "about:blank" and "data:..." end
    // here as "null".
    if (address.compare(colon + 1, 2, "//") != 0) {
        return kNoOrigin;
    }
    // The authority ends where the path, query or fragment begins; a browser reads "\"
    // as "/" in web addresses, so "http://a\@b/" is a page of a, not of b.
    const std::size_t start = colon + 3;
    const std::size_t end = address.find_first_of("/?#\\", start);
    std::string_view authority(address);
    authority = authority.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    const std::size_t portColon =
        authority.starts_with('[') ? authority.find("]:") : authority.rfind(':');
    if (portColon != std::string_view::npos) {
        const std::size_t hostEnd = authority.starts_with('[') ? portColon + 1 : portColon;
        host = authority.substr(0, hostEnd);
        port = authority.substr(hostEnd + 1);
    } else if (authority.starts_with('[') && !authority.ends_with(']')) {
        return kNoOrigin;
    }
    if (host.empty() || (!authority.starts_with('[') && host.find_first_of("[]") != std::string_view::npos)) {
        return kNoOrigin;
    }
    std::string origin = scheme + "://";
    for (const char c : host) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            return kNoOrigin;
        }
        origin += Lower(c);
    }
    unsigned long number = 0;
    for (const char c : port) {
        if (c < '0' || c > '9' || (number = number * 10 + static_cast<unsigned long>(c - '0')) > 65535) {
            return kNoOrigin;
        }
    }
    if (!port.empty() && std::to_string(number) != DefaultPort(scheme)) {
        origin += ":" + std::to_string(number);
    }
    return origin;
}

bool IsOfOrigin(const std::string& address, const std::string& origin) {
    return origin != kNoOrigin && PageOrigin(address) == origin;
}

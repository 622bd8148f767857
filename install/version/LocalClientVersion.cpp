/*
 * Parses dotted version text into four parts by atoi-like rules, and orders versions part by part,
 * major first.
 */
#include "install/version/LocalClientVersion.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// These are the six characters isspace accepts in the C locale: space, and tab through carriage
// return.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::int32_t ParsePart(std::string_view part) {
    std::size_t i = 0;
    while (i < part.size() && IsCSpace(part[i])) {
        ++i;
    }
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) {
        negative = part[i] == '-';
        ++i;
    }
    // Digits stop counting once the magnitude reaches 2^31, so it cannot overflow: "99999999999"
    // gives 2147483647 and "-3000000000" gives -2147483648.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        if (magnitude < limit) {
            magnitude = magnitude * 10 + (part[i] - '0');
        }
    }
    if (negative) {
        return static_cast<std::int32_t>(-std::min(magnitude, limit));
    }
    return static_cast<std::int32_t>(std::min(magnitude, limit - 1));
}

}  // namespace

bool LocalClientVersion::operator<(LocalClientVersion other) const {
    return std::tie(m_nMajor, m_nMinor, m_nBuild, m_nRevision) <
           std::tie(other.m_nMajor, other.m_nMinor, other.m_nBuild, other.m_nRevision);
}

LocalClientVersion ParseLocalClientVersion(std::string_view text) {
    std::int32_t parts[4] = {};
    for (std::int32_t& part : parts) {
        const std::size_t dot = text.find('.');
        part = ParsePart(text.substr(0, dot));
        // "1.2" fills major and minor, then stops and leaves zeros. After the fourth part, any
        // rest, as in "1.2.3.4.5", is ignored.
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
    }
    LocalClientVersion version;
    version.m_nMajor = parts[0];
    version.m_nMinor = parts[1];
    version.m_nBuild = parts[2];
    version.m_nRevision = parts[3];
    return version;
}

// A game version of four signed parts, compared from major down.
#pragma once

#include <cstdint>
#include <string_view>

struct LocalClientVersion {
    std::int32_t m_nMajor = 0;
    std::int32_t m_nMinor = 0;
    std::int32_t m_nBuild = 0;
    std::int32_t m_nRevision = 0;

    bool operator<(LocalClientVersion other) const;
};

// Dot-separated decimal parts: the first four count, a missing part is 0, and each part
// reads like atoi (leading white space and a sign allowed, digits up to the first other
// character, none gives 0), saturating at the 32-bit limits.
LocalClientVersion ParseLocalClientVersion(std::string_view text);

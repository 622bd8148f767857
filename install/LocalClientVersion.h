// A game version of four signed parts, compared from major down.
#pragma once

#include <cstdint>

struct LocalClientVersion {
    std::int32_t m_nMajor = 0;
    std::int32_t m_nMinor = 0;
    std::int32_t m_nBuild = 0;
    std::int32_t m_nRevision = 0;

    bool operator<(LocalClientVersion other) const;
};

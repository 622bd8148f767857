// Holder of the configuration body while it arrives: the write callback's user data.
#pragma once

#include <cstddef>
#include <string>

struct RemoteConfigResponse {
    // Far above any real configuration; a longer body fails the fetch instead of filling
    // the memory.
    static constexpr std::size_t kMaxBodySize = 1024 * 1024;

    // The raw bytes as received; decoded once the transfer has ended, so a character
    // split across two network chunks stays whole.
    std::string m_strBody;
};

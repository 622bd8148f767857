// Holder of the configuration body while it arrives: the write callback's user data.
#pragma once

#include <string>

struct RemoteConfigResponse {
    // The raw bytes as received; decoded once the transfer has ended, so a character
    // split across two network chunks stays whole.
    std::string m_strBody;
};

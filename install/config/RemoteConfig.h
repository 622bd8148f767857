// The remote configuration: the worker's configuration step (a step of
// CGameRemoteConfig::InitRemoteConfig, whose name its log lines carry), and the work of
// the service's getters, text converters and write callback.
#pragma once

#include <cstddef>
#include <string>

// Bounds of the configuration fetch, so that a server that never answers ends in the
// failure report instead of a window waiting forever.
struct ConfigFetchLimits {
    long m_nConnectTimeoutSeconds = 15;
    // The fetch fails when fewer than 1 byte per second arrive for this long.
    long m_nStallSeconds = 30;
    // ... and when it has not ended after this long, however the bytes trickle in.
    long m_nTotalSeconds = 120;
};

// Fetches the remote configuration into g_mapRemoteConfig. On failure it has logged and
// made the failure report to the main window, and answers false.
bool RunConfigurationStep(const ConfigFetchLimits& limits = {});

// The value of `key` in g_mapRemoteConfig; empty when the key is missing.
std::string RemoteConfigValue(const std::string& key);

// The text up to its first zero byte. Text is UTF-8 on both sides, so this cut is all that
// remains of a conversion between narrow and wide text.
std::string TextBeforeNul(const std::string& text);

// The fetch's write callback: appends the chunk to the RemoteConfigResponse `userData`.
// 0, which ends the fetch, without one and once the body would pass its bound.
std::size_t AppendConfigData(char* data, std::size_t size, std::size_t count, void* userData);

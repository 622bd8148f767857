// The worker's configuration step (CGameRemoteConfig::InitRemoteConfig); its log lines
// carry that name. The getters of the values are CGameRemoteConfig's.
#pragma once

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

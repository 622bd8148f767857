// Steps of the update worker (CGameRemoteConfig::InitRemoteConfig), apart so that tests
// can run one step alone. Their log lines carry "CGameRemoteConfig::InitRemoteConfig".
#pragma once

class ProgressSink;

// Loads "offset" and "totalSize" of the resume state into g_resumeOffset and g_totalSize.
void LoadResumeState();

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
bool RunConfigurationStep(ProgressSink* pMainDlg, const ConfigFetchLimits& limits = {});

// Reads the installed version into g_localClientVersion (or sets g_noLocalVersion) and
// answers whether the archive must be downloaded.
bool RunVersionCheck();

// The worker's version check (CGameRemoteConfig::InitRemoteConfig); its log lines carry
// that name.
#pragma once

// Reads the installed version into g_localClientVersion (or sets g_noLocalVersion) and
// answers whether the archive must be downloaded.
bool RunVersionCheck();

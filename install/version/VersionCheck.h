// The installed client version: the worker's version check (a step of
// CGameRemoteConfig::InitRemoteConfig, whose name its log line carries), and the work of
// the service's version parser.
#pragma once

#include <string>

#include "install/version/LocalClientVersion.h"

// Parses `text` into `*version` (nothing for a null `version`) after an INFO line with the
// text, which carries the name "CGameRemoteConfig::CStringToLocalClientVersion".
void LogAndParseClientVersion(const std::string& text, LocalClientVersion* version);

// Reads the installed version into g_localClientVersion (or sets g_noLocalVersion) and
// answers whether the archive must be downloaded.
bool RunVersionCheck();

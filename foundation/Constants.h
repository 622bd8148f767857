// The launcher's build-time identity: version, title, channel, endpoints, uninstall key.
// Defined once in Constants.cpp; nothing changes them at run time, and nothing destroys
// them: the update worker may read them until the process is gone.
#pragma once

#include <string>

extern const std::string& g_strVersion;      // the launcher's own version, not the game's
extern const std::string& g_strGameName;     // the title
extern const std::string& g_strDitchName;    // the distribution channel
extern const std::string& g_strConfigUrl;    // remote configuration endpoint
extern const std::string& g_strErrorUrl;     // error report endpoint
extern const std::string& g_strInfoUrl;      // event report endpoint
extern const char* const g_lpszUninstallKey;  // under HKEY_CURRENT_USER

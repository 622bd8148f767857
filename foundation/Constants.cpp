/*
 * Defines the launcher's fixed strings, each a reference to a heap string that is never freed. The
 * three endpoints join BuildServerHost() to their paths during static initialisation, so that
 * function must already answer then.
 */
#include "foundation/Constants.h"

#include "foundation/BuildSettings.h"

const std::string& g_strVersion = *new const std::string("0.0.0.2");
const std::string& g_strGameName = *new const std::string("Velkar");
const std::string& g_strDitchName = *new const std::string("pelisand");
const std::string& g_strConfigUrl = *new const std::string(std::string(BuildServerHost()) + "/api/tevra/dizidor/pelisand/client_config_pelisand.php");
const std::string& g_strErrorUrl = *new const std::string(std::string(BuildServerHost()) + "/api/laucher_error.php");
const std::string& g_strInfoUrl = *new const std::string(std::string(BuildServerHost()) + "/api/laucher_info.php");
const char* const g_lpszUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\vk_pelisand";

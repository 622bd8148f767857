#include "foundation/Constants.h"

#include "BuildSettings.h"

const std::string g_strVersion = "0.0.0.2";
const std::string g_strGameName = "Velkar";
const std::string g_strDitchName = "pelisand";
const std::string g_strConfigUrl =
    VELKAR_SERVER_HOST "/api/tevra/dizidor/pelisand/client_config_pelisand.php";
const std::string g_strErrorUrl = VELKAR_SERVER_HOST "/api/laucher_error.php";
const std::string g_strInfoUrl = VELKAR_SERVER_HOST "/api/laucher_info.php";
const char* const g_lpszUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\vk_pelisand";

// The path on the launcher server that the configuration is fetched from.
#pragma once

#include <string>

inline const std::string kConfigPath = "/api/tevra/dizidor/pelisand/client_config_pelisand.php";

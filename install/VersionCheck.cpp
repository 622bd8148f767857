// The installed client version: reading "game_client_version.txt" and the comparison with
// the configured minimum.
#include "install/VersionCheck.h"

#include <fmt/format.h>

#include <cstdio>

#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"

void CGameRemoteConfig::CStringToLocalClientVersion(std::string text, LocalClientVersion* version) {
    // A null target leaves nothing logged or changed.
    if (!version) {
        return;
    }
    LogInfo(fmt::format("local_client_version:{}", text),
            "CGameRemoteConfig::CStringToLocalClientVersion");
    *version = ParseLocalClientVersion(text);
}

int CGameRemoteConfig::IsNoLocalVersion() { return g_noLocalVersion; }

bool RunVersionCheck() {
    const std::string path = fmt::format("{}/game_client_version.txt", GetLauncherContext().GetClientPath());
    LogInfo(path, "CGameRemoteConfig::InitRemoteConfig");
    // A file that cannot be opened sets g_noLocalVersion and leaves g_localClientVersion as it
    // was.
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        // The first line only, and no more of it than 63 characters.
        char line[64] = {};
        // An empty or unreadable first line parses as the empty text; any newline that fgets keeps
        // is passed on to the parser.
        const std::string text = std::fgets(line, sizeof line, file) ? line : "";
        CGameRemoteConfig::CStringToLocalClientVersion(text, &g_localClientVersion);
        std::fclose(file);
    } else {
        g_noLocalVersion = 1;
    }

    const auto minimumText = g_mapRemoteConfig.find("ClientMiniUpdateVersion");
    // Without a configured minimum, the download is always chosen.
    if (minimumText == g_mapRemoteConfig.end()) {
        return true;
    }
    LocalClientVersion minimum;
    CGameRemoteConfig::CStringToLocalClientVersion(minimumText->second, &minimum);
    return g_localClientVersion < minimum;
}

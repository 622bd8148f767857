// The installed client version: reading "game_client_version.txt", the comparison with
// the configured minimum, and the parser that CGameRemoteConfig::CStringToLocalClientVersion
// hands its calls on to.
#include "install/version/VersionCheck.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "install/InstallState.h"

void LogAndParseClientVersion(const std::string& text, LocalClientVersion* version) {
    if (!version) {
        return;
    }
    LogInfo(fmt::format("local_client_version:{}", text),
            "CGameRemoteConfig::CStringToLocalClientVersion");
    *version = ParseLocalClientVersion(text);
}

namespace {

// The first line of the version file, no more of it than 63 characters; nullopt when there
// is no such file. Only a regular file is one: a folder of that name holds no version, and
// a pipe or device must not hold the worker up, so the open does not wait for a writer.
std::optional<std::string> ReadVersionLine(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    FILE* file = nullptr;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !(file = ::fdopen(fd, "r"))) {
        ::close(fd);
        return std::nullopt;
    }
    char line[64] = {};
    const std::string text = std::fgets(line, sizeof line, file) ? line : "";
    std::fclose(file);
    return text;
}

}  // namespace

bool RunVersionCheck() {
    const std::string path = fmt::format("{}/game_client_version.txt", GetLauncherContext().GetClientPath());
    LogInfo(path, "CGameRemoteConfig::InitRemoteConfig");
    if (const std::optional<std::string> text = ReadVersionLine(path)) {
        LogAndParseClientVersion(*text, &g_localClientVersion);
    } else {
        g_noLocalVersion = 1;
    }

    const auto minimumText = g_mapRemoteConfig.find("ClientMiniUpdateVersion");
    if (minimumText == g_mapRemoteConfig.end()) {
        return true;
    }
    LocalClientVersion minimum;
    LogAndParseClientVersion(minimumText->second, &minimum);
    return g_localClientVersion < minimum;
}

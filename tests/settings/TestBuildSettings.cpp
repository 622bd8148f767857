// The tests' build settings: the launcher's values, with a server host the tests set to
// their loopback server.
#include "settings/ServerHostForTests.h"

#include <mutex>
#include <string_view>

#include "BuildSettingsValues.h"
#include "foundation/BuildSettings.h"
#include "foundation/EndpointAddress.h"

namespace {
// Never destroyed: the worker and the report kit may ask until the process is gone.
std::mutex& g_hostMutex = *new std::mutex;
std::string& g_testHost = *new std::string;
}  // namespace

const char* BuildServerHost() { return VELKAR_SERVER_HOST; }

const char* BuildGameSite() { return VELKAR_GAME_SITE; }

const char* BuildPublisherKeyPem() { return VELKAR_PUBLISHER_KEY_PEM; }

std::string EndpointAddress(const std::string& endpoint) {
    constexpr std::string_view builtInHost = VELKAR_SERVER_HOST;
    std::lock_guard lock(g_hostMutex);
    if (g_testHost.empty() || !endpoint.starts_with(builtInHost)) {
        return endpoint;
    }
    return g_testHost + endpoint.substr(builtInHost.size());
}

void SetServerHostForTests(const std::string& host) {
    std::lock_guard lock(g_hostMutex);
    g_testHost = host;
}

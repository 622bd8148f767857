// The remote configuration: the fetch, and what the service's getters, converters and
// write callback hand their calls on to.
#include "install/config/RemoteConfig.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cstring>
#include <string>

#include "foundation/Constants.h"
#include "foundation/EndpointAddress.h"
#include "foundation/Logger.h"
#include "install/InstallState.h"
#include "install/config/RemoteConfigBody.h"
#include "install/config/RemoteConfigResponse.h"
#include "install/config/ReplaceAll.h"
#include "install/progress/ReportShapes.h"
#include "platform/CurlHandles.h"
#include "platform/CurlSetup.h"

namespace {

constexpr const char* kFetchLogName = "CGameRemoteConfig::InitRemoteConfig";

}  // namespace

bool RunConfigurationStep(const ConfigFetchLimits& limits) {
    // The configured address with each "{ditch_name}" replaced by g_strDitchName.
    const std::string url =
        ReplaceAll(EndpointAddress(g_strConfigUrl), "{ditch_name}", g_strDitchName);
    LogInfo(url, kFetchLogName);

    platform::CurlEasy curl(curl_easy_init());
    if (!curl) {
        ReportFailure("更新失败,请检查网络");
        LogError("curl is NULL!", kFetchLogName);
        return false;
    }
    RemoteConfigResponse response;
    // Cut at its first zero byte, since curl takes a C string and would stop there anyway.
    const std::string narrowUrl = TextBeforeNul(url);
    curl_easy_setopt(curl.get(), CURLOPT_URL, narrowUrl.c_str());
    platform::SetUpCurlHandle(curl.get());
    // The body collects in response through AppendConfigData; a return of 0 from that callback
    // makes curl_easy_perform fail.
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &AppendConfigData);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, limits.m_nConnectTimeoutSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, limits.m_nStallSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, limits.m_nTotalSeconds);

    const CURLcode res = curl_easy_perform(curl.get());
    long httpStatusCode = 0;
    // Read even after a failed transfer; the code stays 0 when no response arrived, which the
    // check below also catches.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &httpStatusCode);
    // Only a completed transfer with status 200 counts; any other final status fails even with a
    // body.
    if (res != CURLE_OK || httpStatusCode != 200) {
        LogError(
                 fmt::format("res:{}, httpStatusCode:{}", static_cast<int>(res), httpStatusCode),
                 kFetchLogName);
        ReportFailure("更新失败,请检查网络");
        return false;
    }
    // ParseRemoteConfigBody adds with emplace, so keys already in the shared map keep their value.
    ParseRemoteConfigBody(TextBeforeNul(response.m_strBody),
                          g_mapRemoteConfig);
    return true;
}

std::size_t AppendConfigData(char* data, std::size_t size, std::size_t count, void* userData) {
    if (!userData) {
        return 0;
    }
    const std::size_t length = size * count;
    std::string& body = static_cast<RemoteConfigResponse*>(userData)->m_strBody;
    // Compared as the room left rather than as a sum, so a huge chunk cannot overflow it: with a
    // bound of 1000 and 990 bytes held, a 20-byte chunk returns 0.
    if (length > RemoteConfigResponse::kMaxBodySize - body.size()) {
        return 0;
    }
    body.append(data, length);
    return length;
}

std::string RemoteConfigValue(const std::string& key) {
    const auto found = g_mapRemoteConfig.find(key);
    return found == g_mapRemoteConfig.end() ? std::string() : found->second;
}

// strlen stops at the first zero byte, so "a\0b" gives "a"; text without one comes back whole.
std::string TextBeforeNul(const std::string& text) { return text.substr(0, std::strlen(text.c_str())); }

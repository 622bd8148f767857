#include "foundation/WebLogger.h"

#include <cstdlib>

#include <fmt/format.h>

#include "foundation/Constants.h"
#include "foundation/EndpointAddress.h"
#include "foundation/Logger.h"
#include "foundation/SystemInfo.h"
#include "platform/UrlEscape.h"

namespace {

// Room of an escaped value: INTERNET_MAX_URL_LENGTH less the terminator.
constexpr std::size_t kEscapedRoom = 2083;

int HexDigit(char digit) {
    return digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
}

// The escaped text, cut when too long to the longest part that fits and ends at a whole
// character, so the server still decodes valid UTF-8.
std::string EscapeValue(const std::string& text) {
    // Every byte escapes to at least one character: more input than the room cannot fit.
    std::string escaped = platform::UrlEscapeSegment(text.substr(0, kEscapedRoom));
    if (escaped.size() <= kEscapedRoom) {
        return escaped;
    }
    std::size_t cut = 0;
    for (std::size_t pos = 0; pos <= kEscapedRoom;) {
        const bool isEscape = escaped[pos] == '%';
        const unsigned byte = isEscape ? HexDigit(escaped[pos + 1]) * 16 + HexDigit(escaped[pos + 2])
                                       : static_cast<unsigned char>(escaped[pos]);
        if ((byte & 0xC0) != 0x80) {
            cut = pos;
        }
        pos += isEscape ? 3 : 1;
    }
    escaped.resize(cut);
    return escaped;
}

const char* EventQuery(int event) {
    switch (event) {
    case LOG_EVENT_CREATE:
        return "&ac=create";
    case LOG_EVENT_DOWNLOAD_START:
        return "&ac=download_start";
    case LOG_EVENT_UNZIP_START:
        return "&ac=unzip_start";
    case LOG_EVENT_GAME_START:
        return "&ac=game_start";
    default:
        return "";
    }
}

}  // namespace

WebLogger* WebLogger::GetInstance() {
    // Never destroyed: the update worker may report until the process is gone. The exit
    // handler gives the requests still pending their grace instead of a destructor.
    static WebLogger* instance = [] {
        auto* logger = new WebLogger(SystemInfo::GetInstance());
        std::atexit([] { GetInstance()->m_kit.Finish(); });
        return logger;
    }();
    return instance;
}

WebLogger::WebLogger(const SystemInfo& info, const platform::HttpRequestKit::Settings& settings)
    : m_info(info),
      m_strInfoUrl(g_strInfoUrl),
      m_strErrorUrl(g_strErrorUrl),
      m_strDitchName(g_strDitchName),
      m_kit(settings) {}

std::string WebLogger::Query(const std::string& endpoint) const {
    return fmt::format("{}?client_uid={}&ditch_name={}&mac={}&os_version={}", EndpointAddress(endpoint),
                       m_info.m_strClientUid, m_strDitchName, m_info.m_strMac, EscapeValue(m_info.m_strOsVersion));
}

void WebLogger::LogEvent(int event) {
    const std::string url = Query(m_strInfoUrl) + EventQuery(event);
    LogInfo(url, "WebLogger::LogEvent");
    m_kit.AddRequest(url);
}

void WebLogger::Log(const std::string& message) {
    const std::string url = Query(m_strErrorUrl) + "&error_msg=" + EscapeValue(message);
    LogInfo(url, "WebLogger::Log");
    m_kit.AddRequest(url);
}

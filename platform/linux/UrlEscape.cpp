#include "platform/UrlEscape.h"

#include <curl/curl.h>

#include <memory>

namespace platform {

std::string UrlEscapeSegment(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    // libcurl ignores the handle argument of curl_easy_escape since 7.82.
    const std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace platform

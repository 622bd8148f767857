// Any body the configuration server may send: the parse ends, and every pair it keeps
// obeys the line rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "install/config/RemoteConfigBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> config;
    ParseRemoteConfigBody(body, config);
    for (const auto& [key, value] : config) {
        if (key.find_first_of("=\n") != std::string::npos ||
            value.find_first_of("=\n") != std::string::npos ||
            body.find(key + "=" + value) == std::string_view::npos) {
            std::abort();
        }
    }
    return 0;
}

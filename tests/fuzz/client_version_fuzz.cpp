// Any version text a version file or the configuration may hold: each part reads like
// the C library's strtoll held to 32 bits, and the order stays strict.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "install/version/LocalClientVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const LocalClientVersion version = ParseLocalClientVersion(text);

    const std::string major = text.substr(0, text.find('.'));
    const long long expected =
        std::clamp<long long>(std::strtoll(major.c_str(), nullptr, 10), INT32_MIN, INT32_MAX);
    if (version.m_nMajor != expected || version < version) {
        std::abort();
    }
    LocalClientVersion next = version;
    if (next.m_nRevision < INT32_MAX) {
        ++next.m_nRevision;
        if (!(version < next) || next < version) {
            std::abort();
        }
    }
    return 0;
}

// Any bytes a resume state file may hold: a value found is the rest of one short line of
// the input, and whatever the writer makes reads back as it was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "install/resume/ResumeState.h"

namespace {

std::string Find(const std::string& content, const std::string& key) {
    std::istringstream in(content);
    return FindResumeStateValue(in, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const std::string key : {"offset", "totalSize", "urlSha256", "validator"}) {
        const std::string value = Find(input, key);
        if (key.size() + 1 + value.size() >= 100 || value.find('\n') != std::string::npos) {
            std::abort();
        }
        if (!value.empty() && input.find(key + "=" + value) == std::string::npos) {
            std::abort();
        }
    }

    // The input as a validator next to extreme counters.
    const std::string written = FormatResumeState(INT64_MIN, INT64_MAX, "ab12", input);
    if (Find(written, "offset") != std::to_string(INT64_MIN) ||
        Find(written, "totalSize") != std::to_string(INT64_MAX) || Find(written, "urlSha256") != "ab12") {
        std::abort();
    }
    const bool kept = !input.empty() && FitsResumeStateLine("validator", input);
    if (Find(written, "validator") != (kept ? input : std::string())) {
        std::abort();
    }
    return 0;
}

// Any header block an archive server may send: the validator taken is one of its values
// that the resume state can hold and a request header can carry, and a Content-Range is only ever read as a range
// that makes sense, the same one it was written as.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install/download/DownloadHeaders.h"
#include "install/resume/ResumeState.h"

namespace {

void CheckRange(std::string_view text) {
    const auto range = ParseContentRange(text);
    if (!range) {
        return;
    }
    if (range->first < 0 || range->first > range->last || range->total < -1 ||
        (range->total >= 0 && range->last >= range->total)) {
        std::abort();
    }
    const std::string again = "bytes " + std::to_string(range->first) + "-" + std::to_string(range->last) + "/" +
                              (range->total < 0 ? std::string("*") : std::to_string(range->total));
    const auto reread = ParseContentRange(again);
    if (!reread || reread->first != range->first || reread->last != range->last || reread->total != range->total) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    DownloadHeaders headers;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = input.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? input.size() : end + 1;
        headers.OnLine(input.substr(start, stop - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = stop;
    }
    const std::string validator = headers.Validator();
    if (!validator.empty() &&
        (!FitsResumeStateLine("validator", validator) || input.find(validator) == std::string_view::npos)) {
        std::abort();
    }
    CheckRange(headers.ContentRangeText());
    CheckRange(input);
    return 0;
}

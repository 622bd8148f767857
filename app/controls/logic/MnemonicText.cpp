/*
 * Turns label source into the shown text and the byte ranges to underline, in one left-to-right
 * pass. endLine commits the line's pending underline at each newline and at the end, so a later
 * prefix on the same line replaces an earlier one.
 */
#include "app/controls/logic/MnemonicText.h"

#include <algorithm>
#include <optional>

namespace {

// Length of the UTF-8 sequence that starts with `lead`; stray bytes count as one.
std::size_t SequenceLength(unsigned char lead) {
    // Continuation bytes 0x80–0xBF fall through to a length of 1.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

}  // namespace

MnemonicText MnemonicText::Parse(std::string_view source) {
    MnemonicText result;
    std::optional<Underline> lineMnemonic;
    const auto endLine = [&] {
        if (lineMnemonic) {
            result.underlines.push_back(*lineMnemonic);
            lineMnemonic.reset();
        }
    };
    std::size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        // "&&" is tested before a lone "&", so "a&&b" shows "a&b" with no underline.
        if (c == '&' && i + 1 < source.size() && source[i + 1] == '&') {
            result.text += '&';
            i += 2;
            continue;
        }
        if (c == '&') {
            ++i;
            // A trailing "&", or one before a line break, is dropped and underlines nothing.
            if (i < source.size() && source[i] != '\n' && source[i] != '\r') {
                // min clips a sequence cut off by the end of source, so the range never runs past
                // the text.
                const std::size_t length =
                    std::min(SequenceLength(static_cast<unsigned char>(source[i])), source.size() - i);
                // Offsets point into the output text, not into source.
                lineMnemonic = Underline{result.text.size(), result.text.size() + length};
                result.text.append(source.substr(i, length));
                i += length;
            }
            continue;
        }
        if (c == '\n') {
            endLine();
        }
        result.text += c;
        ++i;
    }
    endLine();
    return result;
}

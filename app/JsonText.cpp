#include "app/JsonText.h"

#include <fmt/format.h>

namespace {

// Decodes one UTF-8 character at `i`; answers its code point and advances `i`, or
// answers U+FFFD and advances one byte for an invalid sequence.
char32_t NextCodePoint(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    }
    // A lead byte such as 0xF8, or a stray continuation byte, leaves length 0. A sequence cut off
    // by the text's end also counts as one invalid byte. Only that byte is skipped, so the next
    // call starts again at the following byte.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. C0 80 decodes to 0, which is
    // below the two-byte minimum 0x80, so it gives U+FFFD. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9
    // and passes.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return code;
}

}  // namespace

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t code = NextCodePoint(text, i);
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 0x20 || code == '<' || code == 0x2028 || code == 0x2029) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned>(code));
        } else if (code == 0xFFFD && text.compare(start, 3, "\xEF\xBF\xBD") != 0) {
            out += "\\ufffd";
        } else {
            out.append(text, start, i - start);
        }
    }
    return out + "\"";
}

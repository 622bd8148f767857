// UTF-8 to UTF-16 code units without allocation: each unit goes to `emit`. A byte that
// starts no valid sequence, an overlong form or a surrogate becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

template <typename Emit>
void Utf8ToUtf16(const char* text, std::size_t length, Emit&& emit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        std::uint32_t code = lead;
        std::size_t extra = 0;
        std::uint32_t smallest = 0;
        // The lead byte sets the continuation count and the smallest code point that length may
        // encode; F8..FF and stray 80..BF bytes become U+FFFD with no continuation.
        if (lead >= 0xF0 && lead < 0xF8) {
            code = lead & 0x07u;
            extra = 3;
            smallest = 0x10000;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            code = lead & 0x0Fu;
            extra = 2;
            smallest = 0x800;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            code = lead & 0x1Fu;
            extra = 1;
            smallest = 0x80;
        } else if (lead >= 0x80) {
            code = 0xFFFD;
        }
        std::size_t taken = 1;
        // Takes continuation bytes only while they are 10xxxxxx; a truncated sequence stops with
        // taken <= extra, and the stopping byte is read afresh as a lead.
        for (; taken <= extra && i + taken < length && (bytes[i + taken] & 0xC0) == 0x80; ++taken) {
            code = code << 6 | (bytes[i + taken] & 0x3Fu);
        }
        // Rejects E0 80 80 (0, below 0x800), values above U+10FFFF, and ED A0 80 (U+D800).
        if (taken <= extra || code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            code = 0xFFFD;
        }
        i += taken;
        // U+1F600 becomes 0xF600, giving 0xD800|0x3D = D83D and 0xDC00|0x200 = DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            emit(static_cast<std::uint16_t>(0xD800 | code >> 10));
            emit(static_cast<std::uint16_t>(0xDC00 | (code & 0x3FF)));
        } else {
            emit(static_cast<std::uint16_t>(code));
        }
    }
}

}  // namespace platform

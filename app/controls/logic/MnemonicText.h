// Text with "&" mnemonic prefixes as a label shows it: every single "&" is dropped,
// "&&" shows one "&", and on each line the character after the last prefix is
// underlined.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct MnemonicText {
    // Byte range [begin, end) of one underlined character in `text`.
    struct Underline {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    std::string text;
    std::vector<Underline> underlines;

    static MnemonicText Parse(std::string_view source);
};

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/controls/logic/MnemonicText.h"

TEST(MnemonicText, DropsPrefixesAndUnderlinesTheLastMnemonicOfEachLine) {
    using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
    struct Case {
        std::string source;
        std::string text;
        Ranges underlined;
    };
    const std::vector<Case> cases = {
        {"", "", {}},
        {"正在下载...", "正在下载...", {}},
        {"&File", "File", {{0, 1}}},
        {"A&bc&&d", "Abc&d", {{1, 2}}},
        {"&&", "&", {}},
        {"&a&b", "ab", {{1, 2}}},
        {"end&", "end", {}},
        {"&下载", "下载", {{0, 3}}},
        {"&a\n&b", "a\nb", {{0, 1}, {2, 3}}},
        {"x&\ny", "x\ny", {}},
        {"&é", "é", {{0, 2}}},
    };
    for (const Case& c : cases) {
        const MnemonicText parsed = MnemonicText::Parse(c.source);
        EXPECT_EQ(parsed.text, c.text) << c.source;
        Ranges ranges;
        for (const auto& underline : parsed.underlines) {
            ranges.emplace_back(underline.begin, underline.end);
        }
        EXPECT_EQ(ranges, c.underlined) << c.source;
    }
}

TEST(MnemonicText, ACutSequenceAtTheEndStaysWithinTheText) {
    const MnemonicText parsed = MnemonicText::Parse(std::string("&\xE4\xB8", 3));
    ASSERT_EQ(parsed.underlines.size(), 1u);
    EXPECT_EQ(parsed.underlines[0].end, parsed.text.size());
}

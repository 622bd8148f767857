#include <gtest/gtest.h>

#include <string>

#include "platform/linux/Utf8ToUtf16.h"

namespace {

std::u16string Convert(const std::string& text) {
    std::u16string units;
    platform::Utf8ToUtf16(text.data(), text.size(), [&units](std::uint16_t unit) { units += static_cast<char16_t>(unit); });
    return units;
}

}  // namespace

TEST(Utf8ToUtf16, ConvertsEveryLengthOfSequence) {
    EXPECT_EQ(Convert(""), u"");
    EXPECT_EQ(Convert("/usr/lib/libc.so.6"), u"/usr/lib/libc.so.6");
    EXPECT_EQ(Convert("/home/zoë/卸载/😀"), u"/home/zoë/卸载/😀");
}

TEST(Utf8ToUtf16, BrokenInputBecomesReplacementCharacters) {
    const struct {
        std::string input;
        std::u16string expected;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},                   // lone continuation byte
        {"a\xE5\x8D", u"a\uFFFD"},                 // sequence cut at the end
        {"a\xE5z", u"a\uFFFDz"},                   // sequence cut by a plain byte
        {"\xC0\xAF", u"\uFFFD"},                   // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD"},               // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},           // beyond U+10FFFF
        {"\xFF/", u"\uFFFD/"},                     // never a lead byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert(c.input), c.expected) << c.input;
    }
}

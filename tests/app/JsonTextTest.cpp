#include <gtest/gtest.h>

#include <vector>

#include "app/JsonText.h"

TEST(JsonText, EscapesWhatCouldEndOrBreakTheLiteral) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/Velkar", R"("/opt/Velkar")"},
        {"", R"("")"},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"line\nbreak\r\t", R"("line\u000abreak\u000d\u0009")"},
        {"</script>", R"("\u003c/script>")"},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", R"("a\u2028b\u2029")"},
        {"维尔卡 é", "\"维尔卡 é\""},
        {"bad\xFF" "byte", R"("bad\ufffdbyte")"},
        {"cut\xE7\xBB", R"("cut\ufffd\ufffd")"},
        {"over\xC0\xAF", R"("over\ufffd\ufffd")"},
        {"surrogate\xED\xA0\x80", R"("surrogate\ufffd\ufffd\ufffd")"},
        {"kept\xEF\xBF\xBD", "\"kept\xEF\xBF\xBD\""},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
    };
    for (const auto& [text, literal] : cases) {
        EXPECT_EQ(JsonText(text), literal);
    }
}

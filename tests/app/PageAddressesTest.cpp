#include <gtest/gtest.h>

#include <vector>

#include "app/PageAddresses.h"
#include "foundation/BuildSettings.h"

TEST(PageAddresses, EntryAddressSeparatorAndFileName) {
    struct Case {
        std::string entry;
        std::string program;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"http://h/p", "/opt/vk-pelisand/Velkar", "http://h/p?fileName=Velkar"},
        {"http://h/p?a=1", "/opt/x/Velkar", "http://h/p?a=1&fileName=Velkar"},
        {"http://h/p#frag?x", "/opt/x/Velkar", "http://h/p#frag?x&fileName=Velkar"},
        {"http://h/p", "D:\\Games\\vk-pelisand\\Velkar.exe", "http://h/p?fileName=Velkar.exe"},
        {"http://h/p", "D:/Games/vk-pelisand/Velkar.exe", "http://h/p?fileName=Velkar.exe"},
        {"http://h/p", "Velkar", "http://h/p?fileName="},
        {"", "/opt/x/Velkar", "?fileName=Velkar"},
        {"http://h/p", "/opt/x/a b&c=d#e", "http://h/p?fileName=a%20b%26c%3Dd%23e"},
        {"http://h/p", "/opt/x/维尔卡", "http://h/p?fileName=%E7%BB%B4%E5%B0%94%E5%8D%A1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildEntryAddress(c.entry, c.program), c.expected) << c.program;
    }
}

TEST(PageAddresses, OnlyWebAddressesLeaveForTheDefaultBrowser) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://example.com/", true},     {"https://example.com/x?y", true},
        {"HTTPS://EXAMPLE.COM", true},      {"Http://a", true},
        {"file:///etc/passwd", false},     {"javascript:alert(1)", false},
        {"/bin/sh", false},                {"", false},
        {"about:blank", false},            {"ftp://example.com", false},
        {" http://example.com", false},    {"http:/example.com", false},
    };
    for (const auto& [address, web] : cases) {
        EXPECT_EQ(IsWebAddress(address), web) << address;
    }
}

TEST(PageAddresses, GameSitePages) {
    const std::string site = BuildGameSite();
    EXPECT_EQ(GamePageAddress(), site + "/");
    EXPECT_EQ(HomePageAddress(), site);
    EXPECT_EQ(FaqPageAddress(), site + "/faq/");
}

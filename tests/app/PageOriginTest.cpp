#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/PageOrigin.h"

TEST(PageOrigin, SchemeHostAndPortAsABrowserWritesThem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://127.0.0.1:8090/entry.html?fileName=Velkar", "http://127.0.0.1:8090"},
        {"HTTP://Www.Velkar.Example/Entry", "http://www.velkar.example"},
        {"http://www.velkar.example:80/", "http://www.velkar.example"},
        {"https://www.velkar.example:443", "https://www.velkar.example"},
        {"https://www.velkar.example:80/", "https://www.velkar.example:80"},
        {"http://www.velkar.example:0080/", "http://www.velkar.example"},
        {"http://host:/", "http://host"},
        {"http://host?x=1", "http://host"},
        {"http://host#top", "http://host"},
        {"http://[::1]:8090/", "http://[::1]:8090"},
        {"http://[::1]/", "http://[::1]"},
        // The host is the part after the last "@": the rest is a user name and password.
        {"http://127.0.0.1:8090@evil.example/entry", "http://evil.example"},
        {"http://user:pw@a@evil.example:81/", "http://evil.example:81"},
        // A browser reads "\" as "/" in web addresses.
        {"http://evil.example\\@127.0.0.1/", "http://evil.example"},
        {"ws://h:80/", "ws://h:80"},
    };
    for (const auto& [address, origin] : cases) {
        EXPECT_EQ(PageOrigin(address), origin) << address;
    }
}

TEST(PageOrigin, DocumentsWithoutAHostHaveNoOrigin) {
    for (const std::string address :
         {"", "about:blank", "about:srcdoc", "data:text/html,<script>1</script>",
          "blob:http://127.0.0.1:8090/6f1b", "javascript:alert(1)", "file:///home/p/entry.html",
          "http:/host/", "http://", "http:///path", "//host/path", "1http://host/", "ht tp://host/",
          "http://ho st/", "http://host\n.example/", "http://host\x1b[2J/", "http://host\x7f/",
          "http://host:80x/", "http://host:65536/", "http://host:-1/", "http://[::1/", "http://a]b/",
          "http://:80/"}) {
        EXPECT_EQ(PageOrigin(address), "null") << address;
    }
}

TEST(PageOrigin, AnAddressIsOfAnOriginOnlyWhenItHasThatOrigin) {
    EXPECT_TRUE(IsOfOrigin("http://127.0.0.1:8090/login", "http://127.0.0.1:8090"));
    EXPECT_TRUE(IsOfOrigin("http://127.0.0.1:8090", PageOrigin("http://127.0.0.1:8090/entry.html")));
    EXPECT_FALSE(IsOfOrigin("http://localhost:8090/login", "http://127.0.0.1:8090"));
    EXPECT_FALSE(IsOfOrigin("http://127.0.0.1:8091/login", "http://127.0.0.1:8090"));
    EXPECT_FALSE(IsOfOrigin("https://127.0.0.1:8090/login", "http://127.0.0.1:8090"));
    // Without an entry page the bridge is open to nothing, not to pages without an origin.
    EXPECT_FALSE(IsOfOrigin("about:blank", PageOrigin("")));
    EXPECT_FALSE(IsOfOrigin("", "null"));
    EXPECT_FALSE(IsOfOrigin("data:text/html,x", "null"));
}

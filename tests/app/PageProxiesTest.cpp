#include "app/PageProxies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

using Variables = std::map<std::string, std::string>;

PageProxies Read(const Variables& variables) {
    return PageProxies::FromEnvironment([&](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
}

std::string Answer(const PageProxies& proxies, const std::string& scheme, const std::string& host,
                   unsigned port) {
    const auto login = proxies.LoginFor(scheme, host, port);
    return login ? login->user + ":" + login->password : "none";
}

}  // namespace

TEST(PageProxies, AProxysLoginAnswersOnlyThatProxyForTheRequestsThatGoThroughIt) {
    struct Case {
        const char* what;
        Variables variables;
        std::string scheme;
        std::string host;
        unsigned port;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"http request", {{"http_proxy", "http://velkar:secret@127.0.0.1:3128"}}, "http", "127.0.0.1", 3128,
         "velkar:secret"},
        {"https request without its own proxy", {{"http_proxy", "http://velkar:secret@127.0.0.1:3128"}},
         "https", "127.0.0.1", 3128, "velkar:secret"},
        {"escaped login, host in capitals", {{"http_proxy", "http://us%65r:s%40c%3Ar%20t@PROXY.example:8080/"}},
         "http", "proxy.example", 8080, "user:s@c:r t"},
        {"user alone", {{"http_proxy", "http://velkar@proxy.example:8080"}}, "http", "proxy.example", 8080,
         "velkar:"},
        {"port left out", {{"http_proxy", "http://velkar:secret@proxy.example"}}, "http", "proxy.example", 80,
         "velkar:secret"},
        {"IPv6 proxy", {{"http_proxy", "http://velkar:secret@[::1]:3128"}}, "http", "::1", 3128,
         "velkar:secret"},
        {"capitals when the small letters are missing", {{"HTTP_PROXY", "http://big:1@proxy.example:1"}}, "http",
         "proxy.example", 1, "big:1"},
        {"small letters first",
         {{"http_proxy", "http://small:1@proxy.example:1"}, {"HTTP_PROXY", "http://big:1@proxy.example:1"}},
         "http", "proxy.example", 1, "small:1"},
        {"https proxy's own login",
         {{"http_proxy", "http://plain:1@proxy.example:1"}, {"https_proxy", "http://secure:2@proxy.example:1"}},
         "https", "proxy.example", 1, "secure:2"},
        {"http request beside an https proxy",
         {{"http_proxy", "http://plain:1@proxy.example:1"}, {"https_proxy", "http://secure:2@proxy.example:1"}},
         "http", "proxy.example", 1, "plain:1"},
        {"https proxy without a login",
         {{"http_proxy", "http://plain:1@proxy.example:1"}, {"https_proxy", "http://proxy.example:1"}}, "https",
         "proxy.example", 1, "none"},
        {"another host", {{"http_proxy", "http://velkar:secret@127.0.0.1:3128"}}, "http", "127.0.0.2", 3128,
         "none"},
        {"another port", {{"http_proxy", "http://velkar:secret@127.0.0.1:3128"}}, "http", "127.0.0.1", 3129,
         "none"},
        {"no login", {{"http_proxy", "http://127.0.0.1:3128"}}, "http", "127.0.0.1", 3128, "none"},
        {"no proxy", {}, "http", "127.0.0.1", 3128, "none"},
        {"a socks proxy", {{"http_proxy", "socks5://velkar:secret@127.0.0.1:1080"}}, "http", "127.0.0.1", 1080,
         "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Answer(Read(c.variables), c.scheme, c.host, c.port), c.answer) << c.what;
    }
}

TEST(PageProxies, ThePageGetsTheProxiesWithoutTheirLogins) {
    const PageProxies proxies = Read({{"http_proxy", "http://velkar:secret@127.0.0.1:3128"},
                                      {"HTTPS_PROXY", "http://velkar:other@proxy.example:8443/"},
                                      {"no_proxy", " localhost, .example.com,,10.0.0.0/8 ,example.org:8080"}});
    EXPECT_TRUE(proxies.CarryLogin());
    EXPECT_EQ(proxies.DefaultProxy(), "http://127.0.0.1:3128/");
    EXPECT_EQ(proxies.HttpsProxy(), "http://proxy.example:8443/");
    EXPECT_THAT(proxies.DirectHosts(), ElementsAre("localhost", ".example.com", "10.0.0.0/8", "example.org:8080"));
    EXPECT_EQ(Read({{"http_proxy", "http://velkar:secret@proxy.example"}}).DefaultProxy(), "http://proxy.example:80/");
}

TEST(PageProxies, AddressesWithoutAnHttpLoginAreLeftAsWritten) {
    const PageProxies proxies = Read({{"http_proxy", "socks5://velkar:secret@127.0.0.1:1080"},
                                      {"https_proxy", "http://proxy.example:3128"},
                                      {"NO_PROXY", "localhost"}});
    EXPECT_FALSE(proxies.CarryLogin());
    EXPECT_EQ(proxies.DefaultProxy(), "socks5://velkar:secret@127.0.0.1:1080");
    EXPECT_EQ(proxies.HttpsProxy(), "http://proxy.example:3128");
    EXPECT_THAT(proxies.DirectHosts(), ElementsAre("localhost"));
    EXPECT_FALSE(Read({{"http_proxy", "not a proxy address"}}).CarryLogin());
    EXPECT_FALSE(Read({}).CarryLogin());
}

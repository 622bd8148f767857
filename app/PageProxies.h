// The proxies the environment names for the page, read the way the browser engine's own
// proxy lookup reads them: https requests go through "https_proxy" (else "HTTPS_PROXY"),
// other requests, and https ones when neither is set, through "http_proxy" (else
// "HTTP_PROXY"); "no_proxy" (else "NO_PROXY") lists, between commas, the hosts reached
// directly.
//
// The engine cannot use a login written into a proxy's address (it sends the retried
// request to the proxy's own address). When an address carries one, the page is given
// these proxies without their logins, and the login answers that proxy's challenge.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ProxyLogin {
    std::string user;
    std::string password;
};

class PageProxies {
public:
    using Lookup = std::function<const char*(const char* name)>;

    static PageProxies FromEnvironment(const Lookup& lookup);

    // True when an http proxy's address above carries a login.
    bool CarryLogin() const;
    // The proxy of every scheme, and the one of https ("" for none: https takes the
    // first), each without its login.
    const std::string& DefaultProxy() const { return m_default.address; }
    const std::string& HttpsProxy() const { return m_https.address; }
    const std::vector<std::string>& DirectHosts() const { return m_directHosts; }

    // The login for a challenge of the proxy at `host` and `port` that a request of
    // `requestScheme` ("http", "https") met: only the proxy that such a request goes
    // through, and only when its address carries a login.
    std::optional<ProxyLogin> LoginFor(const std::string& requestScheme, const std::string& host,
                                       unsigned port) const;

private:
    struct Proxy {
        std::string address;
        std::string host;
        unsigned port = 0;
        std::optional<ProxyLogin> login;
    };

    static Proxy Parse(const char* text);

    Proxy m_default;
    Proxy m_https;
    std::vector<std::string> m_directHosts;
};

/*
 * Reads the proxy variables through a lookup the caller supplies, with libcurl's URL API doing the
 * parsing. For an http proxy whose address carries a login, it splits the login off and keeps the
 * address without it, along with the host and port the login belongs to. LoginFor later matches a
 * proxy challenge against those.
 */
#include "app/PageProxies.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string value(text);
    curl_free(text);
    return value;
}

// Hosts as both sides write them: lower case, an IPv6 address without its brackets.
std::string HostKey(std::string host) {
    // Stripping the brackets lets "[::1]" and "::1" match whichever side wrote them.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

const char* Variable(const PageProxies::Lookup& lookup, const char* lower, const char* upper) {
    const char* value = lookup(lower);
    // An empty lower-case variable counts as unset and falls through to the upper-case one.
    return value && *value ? value : lookup(upper);
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

PageProxies PageProxies::FromEnvironment(const Lookup& lookup) {
    PageProxies proxies;
    proxies.m_default = Parse(Variable(lookup, "http_proxy", "HTTP_PROXY"));
    proxies.m_https = Parse(Variable(lookup, "https_proxy", "HTTPS_PROXY"));
    if (const char* direct = Variable(lookup, "no_proxy", "NO_PROXY")) {
        const std::string list = direct;
        // Testing `start <= size` lets the item after the last comma be read too. Blanks and tabs
        // around each item are trimmed and empty items are dropped, so " a,,b " gives {"a", "b"}.
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(',', start), list.size());
            if (std::string host = Trimmed(list.substr(start, end - start)); !host.empty()) {
                proxies.m_directHosts.push_back(std::move(host));
            }
            start = end + 1;
        }
    }
    return proxies;
}

PageProxies::Proxy PageProxies::Parse(const char* text) {
    Proxy proxy;
    if (!text || !*text) {
        return proxy;
    }
    // The text as given stays the address whenever parsing fails or the login split below does not
    // apply.
    proxy.address = text;
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text, 0) != CURLUE_OK) {
        return proxy;
    }
    // Only an http proxy asks for a login with an HTTP challenge; any other kind is left
    // to the engine as written.
    const auto scheme = Part(url.get(), CURLUPART_SCHEME);
    const auto host = Part(url.get(), CURLUPART_HOST);
    const auto port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto user = Part(url.get(), CURLUPART_USER, CURLU_URLDECODE);
    if (scheme != "http" || !host || !port || !user) {
        return proxy;
    }
    proxy.host = HostKey(*host);
    proxy.port = static_cast<unsigned>(std::stoul(*port));
    // A user written without a password gets an empty password.
    proxy.login = ProxyLogin{*user, Part(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE).value_or("")};
    curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
    // With its port written out: the engine's resolver takes no default port for an http proxy.
    proxy.address = Part(url.get(), CURLUPART_URL, CURLU_DEFAULT_PORT).value_or("");
    return proxy;
}

bool PageProxies::CarryLogin() const { return m_default.login || m_https.login; }

std::optional<ProxyLogin> PageProxies::LoginFor(const std::string& requestScheme, const std::string& host,
                                                unsigned port) const {
    // An https request uses the https proxy only when one is set; otherwise it uses the default
    // proxy, as FromEnvironment read them.
    const Proxy& proxy = requestScheme == "https" && !m_https.address.empty() ? m_https : m_default;
    // A challenge from any host or port other than the chosen proxy's gets no login; both hosts
    // are compared through HostKey.
    if (!proxy.login || proxy.host != HostKey(host) || proxy.port != port) {
        return std::nullopt;
    }
    return proxy.login;
}

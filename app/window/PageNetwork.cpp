/*
 * Sets up the page's WebKit context (data folders and proxies) and answers two of the view's
 * signals. CreateContext runs before the view exists. Attach then keeps a reference to the view
 * and routes "load-failed-with-tls-errors" and "authenticate" through the two free functions at
 * the end to OnCertificateRefused and OnChallenge. Those two share m_view, m_proxies and
 * m_allowed. The destructor disconnects every handler connected with this object's pointer, so no
 * signal reaches it after it is gone.
 */
#include "app/window/PageNetwork.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <vector>

#include "app/PageDataFolders.h"
#include "foundation/Logger.h"
#include "platform/ServerCertificateCheck.h"

namespace {

gboolean OnLoadFailedWithTlsErrors(WebKitWebView*, char* address, GTlsCertificate* certificate,
                                   GTlsCertificateFlags errors, gpointer network);
gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer network);

// Joins the PEM text of the certificate and of each issuer linked to it, leaf first. A link with
// no PEM text adds nothing, and a null certificate gives an empty string.
std::string ChainPem(GTlsCertificate* certificate) {
    std::string chain;
    for (GTlsCertificate* next = certificate; next; next = g_tls_certificate_get_issuer(next)) {
        gchar* pem = nullptr;
        g_object_get(next, "certificate-pem", &pem, nullptr);
        if (pem) {
            chain += pem;
        }
        g_free(pem);
    }
    return chain;
}

// Answers the address's host, or an empty string when the address does not parse or carries no
// host.
std::string HostOf(const char* address) {
    GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
    if (!uri) {
        return "";
    }
    const char* host = g_uri_get_host(uri);
    std::string text = host ? host : "";
    g_uri_unref(uri);
    return text;
}

// WebKit takes the direct hosts as a C array that ends with null. An empty default proxy is passed
// as null. An https proxy, when set, is added for that scheme only, on top of the default.
void UseProxies(WebKitWebsiteDataManager* manager, const PageProxies& proxies) {
    std::vector<const char*> direct;
    for (const std::string& host : proxies.DirectHosts()) {
        direct.push_back(host.c_str());
    }
    direct.push_back(nullptr);
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(
        proxies.DefaultProxy().empty() ? nullptr : proxies.DefaultProxy().c_str(), direct.data());
    if (!proxies.HttpsProxy().empty()) {
        webkit_network_proxy_settings_add_proxy_for_scheme(settings, "https", proxies.HttpsProxy().c_str());
    }
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
}

}  // namespace

// The data pointer matches both handlers Attach connected, so one call removes them together.
PageNetwork::~PageNetwork() {
    if (m_view) {
        g_signal_handlers_disconnect_by_data(m_view.get(), this);
    }
}

GObjectPtr<WebKitWebContext> PageNetwork::CreateContext(const std::string& installFolder) {
    std::string error;
    WebKitWebsiteDataManager* manager = nullptr;
    // On success both the stored data and the cache go under the install folder.
    if (const auto folders = PreparePageDataFolders(installFolder, &error)) {
        manager = webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                                  "base-cache-directory", folders->cache.c_str(), nullptr);
    } else {
        // Nothing of the page may outlive the uninstall: without its folder the page
        // keeps what it stores in memory only.
        LogError(fmt::format("page data folder unavailable: {}", error), "PageNetwork::CreateContext");
        manager = webkit_website_data_manager_new_ephemeral();
    }
    // The environment is read once, here. Custom proxy settings apply only when a proxy carries a
    // login; otherwise the manager keeps its own proxy settings.
    m_proxies = PageProxies::FromEnvironment(std::getenv);
    if (m_proxies.CarryLogin()) {
        UseProxies(manager, m_proxies);
    }
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager));
    // The context holds its own reference to the manager, so this one is dropped.
    g_object_unref(manager);
    return context;
}

void PageNetwork::Attach(WebKitWebView* view) {
    // The reference keeps m_view valid for the later allowance, reload and context lookup.
    m_view.reset(WEBKIT_WEB_VIEW(g_object_ref(view)));
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors), this);
    g_signal_connect(view, "authenticate", G_CALLBACK(OnAuthenticate), this);
}

bool PageNetwork::OnCertificateRefused(const char* address, GTlsCertificate* certificate, unsigned errors) {
    const char* function = "PageNetwork::OnCertificateRefused";
    // The user's authorities answer only who issued the certificate: one that has
    // expired, names another host or fails in any other way stays refused.
    const platform::UserCertificateAuthorities authorities = platform::UserCertificateAuthoritiesFromEnvironment();
    // Any other flag, alone or together with the unknown issuer, is refused. For example, an
    // unknown issuer plus an expired certificate gives false.
    if (errors != G_TLS_CERTIFICATE_UNKNOWN_CA || authorities.Empty()) {
        return false;
    }
    const std::string host = HostOf(address);
    const std::string chain = ChainPem(certificate);
    std::string reason;
    if (!platform::ServerChainIsVouchedFor(chain, host, authorities, &reason)) {
        LogError(fmt::format("page certificate of {} refused: {}", host, reason), function);
        return false;
    }
    // The key is the host, a newline, then the chain. A second refusal of the same pair returns
    // false, so the reload below cannot repeat forever.
    if (!m_allowed.insert(host + "\n" + chain).second) {
        return false;
    }
    LogInfo(fmt::format("page certificate of {} vouched for by SSL_CERT_FILE or SSL_CERT_DIR", host), function);
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(m_view.get()), certificate,
                                                      host.c_str());
    // The same address loads again, now with the certificate allowed for its host.
    webkit_web_view_load_uri(m_view.get(), address);
    return true;
}

bool PageNetwork::OnChallenge(WebKitAuthenticationRequest* request) {
    if (!webkit_authentication_request_is_for_proxy(request) || webkit_authentication_request_is_retry(request)) {
        return false;
    }
    // The origin of a proxy's challenge carries the proxy's host and port and the scheme
    // of the request that met it.
    WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
    const char* scheme = origin ? webkit_security_origin_get_protocol(origin) : nullptr;
    const std::string host = webkit_authentication_request_get_host(request);
    const unsigned port = webkit_authentication_request_get_port(request);
    // When the request has no origin, the lookup uses an empty scheme.
    const auto login = m_proxies.LoginFor(scheme ? scheme : "", host, port);
    if (origin) {
        webkit_security_origin_unref(origin);
    }
    if (!login) {
        return false;
    }
    // Kept for this run only, never in the keyring.
    WebKitCredential* credential =
        webkit_credential_new(login->user.c_str(), login->password.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request, credential);
    webkit_credential_free(credential);
    LogInfo(fmt::format("proxy login given to {}:{}", host, port), "PageNetwork::OnChallenge");
    return true;
}

namespace {

// Returning true marks the signal as handled, so the view's own handling of it does not run.
gboolean OnLoadFailedWithTlsErrors(WebKitWebView*, char* address, GTlsCertificate* certificate,
                                   GTlsCertificateFlags errors, gpointer network) {
    return static_cast<PageNetwork*>(network)->OnCertificateRefused(address, certificate, errors);
}

gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer network) {
    return static_cast<PageNetwork*>(network)->OnChallenge(request);
}

}  // namespace

/*
 * Gives the page's browser view its web context and handles certificates that the view refuses.
 * CreateContext runs before the view exists and picks either a persistent or an in-memory data
 * manager. Attach then holds a reference to the view and routes its load-failed-with-tls-errors
 * signal to OnCertificateRefused, which may allow a certificate vouched for by the user's own
 * authorities and then reload the address. The destructor disconnects every handler on the view
 * whose data is this object, so the signal no longer reaches it.
 */
#include "app/PageNetwork.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include "app/PageDataFolders.h"
#include "foundation/Logger.h"
#include "platform/ServerCertificateCheck.h"

namespace {

gboolean OnLoadFailedWithTlsErrors(WebKitWebView*, char* address, GTlsCertificate* certificate,
                                   GTlsCertificateFlags errors, gpointer network);

// Walks the certificate and then each issuer the TLS library linked to it, joining their PEM
// texts. A certificate with no PEM adds nothing, and the walk ends at the first one without an
// issuer.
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

std::string HostOf(const char* address) {
    // An address that does not parse, or that has no host, gives an empty host.
    GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
    if (!uri) {
        return "";
    }
    const char* host = g_uri_get_host(uri);
    std::string text = host ? host : "";
    g_uri_unref(uri);
    return text;
}

}  // namespace

PageNetwork::~PageNetwork() {
    if (m_view) {
        g_signal_handlers_disconnect_by_data(m_view.get(), this);
    }
}

GObjectPtr<WebKitWebContext> PageNetwork::CreateContext(const std::string& installFolder) {
    std::string error;
    WebKitWebsiteDataManager* manager = nullptr;
    if (const auto folders = PreparePageDataFolders(installFolder, &error)) {
        manager = webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                                  "base-cache-directory", folders->cache.c_str(), nullptr);
    } else {
        // Nothing of the page may outlive the uninstall: without its folder the page
        // keeps what it stores in memory only.
        LogError(fmt::format("page data folder unavailable: {}", error), "PageNetwork::CreateContext");
        manager = webkit_website_data_manager_new_ephemeral();
    }
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager));
    // The local reference to the manager is released here; from this point the context holds the
    // manager.
    g_object_unref(manager);
    return context;
}

void PageNetwork::Attach(WebKitWebView* view) {
    m_view.reset(WEBKIT_WEB_VIEW(g_object_ref(view)));
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors), this);
}

bool PageNetwork::OnCertificateRefused(const char* address, GTlsCertificate* certificate, unsigned errors) {
    const char* function = "PageNetwork::OnCertificateRefused";
    // The user's authorities answer only who issued the certificate: one that has
    // expired, names another host or fails in any other way stays refused.
    const platform::UserCertificateAuthorities authorities = platform::UserCertificateAuthoritiesFromEnvironment();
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
    // Each host-and-chain pair is allowed and reloaded at most once per object. A second refusal
    // of the same pair answers false, so a page that keeps failing does not reload without end.
    if (!m_allowed.insert(host + "\n" + chain).second) {
        return false;
    }
    LogInfo(fmt::format("page certificate of {} vouched for by SSL_CERT_FILE or SSL_CERT_DIR", host), function);
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(m_view.get()), certificate,
                                                      host.c_str());
    // Answering true stops further handlers of the signal; the reload then proceeds with the
    // certificate allowed for that host.
    webkit_web_view_load_uri(m_view.get(), address);
    return true;
}

namespace {

// Hands the signal on to the object that Attach passed as the handler's data.
gboolean OnLoadFailedWithTlsErrors(WebKitWebView*, char* address, GTlsCertificate* certificate,
                                   GTlsCertificateFlags errors, gpointer network) {
    return static_cast<PageNetwork*>(network)->OnCertificateRefused(address, certificate, errors);
}

}  // namespace

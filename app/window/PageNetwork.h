// The page's network side that the browser view leaves to its host: where the page keeps
// what it stores (PageDataFolders), the environment's proxies when one carries a login
// (PageProxies), and two questions of the view: a server certificate that the system's
// store does not vouch for, checked against the user's SSL_CERT_FILE and SSL_CERT_DIR,
// and a proxy's challenge. UI thread only.
#pragma once

#include <set>
#include <string>

#include "app/GObjectPtr.h"
#include "app/PageProxies.h"

typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _WebKitAuthenticationRequest WebKitAuthenticationRequest;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

class PageNetwork {
public:
    PageNetwork() = default;
    PageNetwork(const PageNetwork&) = delete;
    PageNetwork& operator=(const PageNetwork&) = delete;
    ~PageNetwork();

    // A context for the page's view: its data in the install folder, or kept in memory
    // only when that folder cannot take it; the environment's proxies as read now.
    GObjectPtr<WebKitWebContext> CreateContext(const std::string& installFolder);
    // Answers `view`'s certificate failures and proxy challenges until this object goes.
    void Attach(WebKitWebView* view);

    // The view's two signals, answered on its behalf. A main-frame load refused for its
    // certificate (`errors`: GTlsCertificateFlags): when the only fault is an issuer
    // unknown to the system and the user's authorities vouch for the chain and the host,
    // that certificate is allowed for that host, once, and the load starts again. True
    // when it does.
    bool OnCertificateRefused(const char* address, GTlsCertificate* certificate, unsigned errors);
    // A proxy's challenge is answered with the login its address in the environment
    // carries; a server's, or a second try, is left to the view. True when answered.
    bool OnChallenge(WebKitAuthenticationRequest* request);

private:
    PageProxies m_proxies;
    GObjectPtr<WebKitWebView> m_view;
    // Host and certificate chain of each allowance: a pair refused again is not allowed
    // again, so no load starts over and over.
    std::set<std::string> m_allowed;
};

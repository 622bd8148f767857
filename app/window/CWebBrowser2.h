// The embedded browser of the web page layer, a WebKitWebView hosted the launcher's way:
// no context menu, no scroll bars, F5 and Ctrl+O/P/N swallowed, page message boxes as
// the launcher's own (caption "提示", error icon), window.external in the main frame of
// the entry page's origin only (never in an embedded frame, nor in a page of another
// origin that the main frame moved to), its calls and new windows handed to the layer's
// handlers. What the page stores lives in the install folder (PageNetwork).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/BrowserKeyFilter.h"
#include "app/CImpIDispatch.h"
#include "app/GObjectPtr.h"
#include "app/window/PageNetwork.h"
#include "app/PageOrigin.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

class CWebBrowser2 {
public:
    // The address of a page's request for a new window.
    using NewWindowHandler = std::function<void(const std::string& address)>;
    // The arguments of a call of window.external that the page may make.
    using BridgeHandler = std::function<void(const std::vector<BridgeArgument>& arguments)>;

    CWebBrowser2() = default;
    CWebBrowser2(const CWebBrowser2&) = delete;
    CWebBrowser2& operator=(const CWebBrowser2&) = delete;
    ~CWebBrowser2();

    // Creates the view, not yet placed; window.external answers "GetCommandLine" with
    // `programPath`.
    GtkWidget* Create(const std::string& programPath, NewWindowHandler onNewWindow,
                      BridgeHandler onBridgeCall);
    GtkWidget* GetWidget() const;

    // Opens the bridge to documents of `entryUrl`'s origin alone; until then it is closed.
    void SetBridgeOrigin(const std::string& entryUrl);
    void Navigate(const std::string& address);
    // Starts the page's web process ahead of the first navigation, which then need not
    // wait for it. Loads nothing and changes nothing the page sees.
    void Prewarm();

    // A call of window.external: handed to the bridge handler while the main frame shows a
    // document of the bridge's origin, else refused with an ERROR line naming the origin
    // of the document shown.
    void OnBridgeCall(const std::vector<BridgeArgument>& arguments);

private:
    // Tells the web processes, those running and those still to start, the bridge's
    // origin and the program path.
    void ShareBridgeSettings(WebKitWebContext* context);

    GObjectPtr<WebKitWebView> m_pView;
    BrowserKeyFilter m_keyFilter;
    NewWindowHandler m_onNewWindow;
    BridgeHandler m_onBridgeCall;
    std::string m_strProgramPath;
    // "null" until the entry page is known: the bridge is open to no document.
    std::string m_strBridgeOrigin = PageOrigin("");
    // The address of the document the main frame shows, as of its last committed load:
    // a call still in flight from a document that has gone is judged by its successor.
    std::string m_strDocumentUri;
    PageNetwork m_network;
};

// The embedded browser of the web page layer, a WebKitWebView hosted the launcher's way:
// no context menu, no scroll bars, F5 and Ctrl+O/P/N swallowed, page message boxes as
// the launcher's own (caption "提示", error icon), window.external as the page bridge of
// theApp.m_pDispatch in the main frame of every page (never in an embedded frame), and
// new windows handed to the layer's handler. What the page stores lives in the install
// folder (PageNetwork).
#pragma once

#include <functional>
#include <string>

#include "app/BrowserKeyFilter.h"
#include "app/GObjectPtr.h"
#include "app/PageNetwork.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

class CWebBrowser2 {
public:
    // The address of a page's request for a new window.
    using NewWindowHandler = std::function<void(const std::string& address)>;

    CWebBrowser2() = default;
    CWebBrowser2(const CWebBrowser2&) = delete;
    CWebBrowser2& operator=(const CWebBrowser2&) = delete;
    ~CWebBrowser2();

    // Creates the view, not yet placed; window.external answers "GetCommandLine" with
    // `programPath`.
    GtkWidget* Create(const std::string& programPath, NewWindowHandler onNewWindow);
    GtkWidget* GetWidget() const;

    void Navigate(const std::string& address);
    // Starts the page's web process ahead of the first navigation, which then need not
    // wait for it. Loads nothing and changes nothing the page sees.
    void Prewarm();

private:
    GObjectPtr<WebKitWebView> m_pView;
    BrowserKeyFilter m_keyFilter;
    NewWindowHandler m_onNewWindow;
    PageNetwork m_network;
};

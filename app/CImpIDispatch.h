// The page bridge: the one object behind `window.external.JavascriptToCsharp`, owned by
// the application (CWebApp::m_pDispatch) and shared by every page. The page half is the
// browser's web process extension: it defines the member in the main frame of each page
// of the entry page's origin, answers the call synchronously and sends it to the UI
// thread, where the browser host, once it has checked the origin of the page shown,
// hands it to the application, which calls Invoke with its main window
// (CWebApp::m_pMainWnd).
#pragma once

#include <optional>
#include <string>
#include <vector>

class IExternalCallTarget;

// The one member name window.external offers.
extern const std::string g_strExternalMethodName;

// A script argument: its text, or nullopt when it was not a string.
using BridgeArgument = std::optional<std::string>;

class CImpIDispatch {
public:
    // The script's arguments in call order. With fewer than two nothing happens and
    // nothing is answered; otherwise the last two are the method name and the parameter
    // text (a non-string counts as empty) and the main window's answer is returned ("" with
    // no main window).
    std::optional<std::string> Invoke(const std::vector<BridgeArgument>& arguments,
                                      IExternalCallTarget* mainWnd);
};

/*
 * Passes a page script's call to the main window, taking the method and parameter from the last
 * two arguments.
 */
#include "app/CImpIDispatch.h"

#include "app/IExternalCallTarget.h"

const std::string g_strExternalMethodName = "JavascriptToCsharp";

std::optional<std::string> CImpIDispatch::Invoke(const std::vector<BridgeArgument>& arguments,
                                                 IExternalCallTarget* mainWnd) {
    if (arguments.size() < 2) {
        return std::nullopt;
    }
    // Earlier arguments are ignored: ("x", "Run", "p") gives method "Run".
    const BridgeArgument& method = arguments[arguments.size() - 2];
    const BridgeArgument& param = arguments.back();
    if (!mainWnd) {
        return std::string();
    }
    return mainWnd->OnExternalCall(method.value_or(""), param.value_or(""));
}

#include "app/CImpIDispatch.h"

#include <fmt/format.h>

#include "app/IExternalCallTarget.h"
#include "app/JsonText.h"

const std::string g_strExternalMethodName = "JavascriptToCsharp";

std::optional<std::string> CImpIDispatch::Invoke(const std::vector<BridgeArgument>& arguments,
                                                 IExternalCallTarget* mainWnd) {
    if (arguments.size() < 2) {
        return std::nullopt;
    }
    const BridgeArgument& method = arguments[arguments.size() - 2];
    const BridgeArgument& param = arguments.back();
    if (!mainWnd) {
        return std::string();
    }
    return mainWnd->OnExternalCall(method.value_or(""), param.value_or(""));
}

std::string CImpIDispatch::PageScript(const std::string& programPath) {
    // The handler is taken before any page script runs, so a page cannot redirect it;
    // the member answers at once since the page expects a synchronous result.
    return fmt::format(R"js((function () {{
  var handler = window.webkit.messageHandlers[{handler}];
  var programPath = {path};
  var bridge = {{}};
  bridge[{member}] = function () {{
    var args = [];
    for (var i = 0; i < arguments.length; ++i) {{
      args.push(typeof arguments[i] === "string" ? arguments[i] : null);
    }}
    handler.postMessage(args);
    if (args.length < 2) {{
      return undefined;
    }}
    return args[args.length - 2] === "GetCommandLine" ? programPath : "";
  }};
  Object.freeze(bridge);
  Object.defineProperty(window, "external", {{ value: bridge, enumerable: true }});
}})();
)js",
                       fmt::arg("handler", JsonText(kMessageHandlerName)),
                       fmt::arg("path", JsonText(programPath)),
                       fmt::arg("member", JsonText(g_strExternalMethodName)));
}

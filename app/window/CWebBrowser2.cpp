#include "app/window/CWebBrowser2.h"

#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "app/CImpIDispatch.h"
#include "app/PageBridgeMessage.h"
#include "app/window/WebExtensionFolder.h"
#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "platform/MessageBox.h"

namespace {

// The page is shown without scroll bars and does not scroll, as a fixed panel.
constexpr const char* kNoScrollBars =
    "html { overflow: hidden !important; }\n"
    "::-webkit-scrollbar { display: none !important; width: 0 !important; height: 0 !important; }\n";

// The extension's folder, one for the process and removed at exit: the browser context
// keeps the first extensions folder it is given, and every web process it starts later
// loads the extension from there.
const WebExtensionFolder& ProcessExtensionFolder() {
    static WebExtensionFolder folder;
    static const bool created = folder.Create();
    static_cast<void>(created);
    return folder;
}

// A call of window.external in a page's main frame, from the web process extension;
// nothing else sends this message.
gboolean OnUserMessage(WebKitWebView*, WebKitUserMessage* message, CWebBrowser2* browser) {
    if (g_strcmp0(webkit_user_message_get_name(message), kPageBridgeMessageName) != 0) {
        return FALSE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kPageBridgeArgumentsType))) {
        return TRUE;
    }
    std::vector<BridgeArgument> arguments;
    GVariantIter iter;
    g_variant_iter_init(&iter, parameters);
    while (GVariant* item = g_variant_iter_next_value(&iter)) {
        GVariant* text = g_variant_get_maybe(item);
        arguments.emplace_back(text ? BridgeArgument(g_variant_get_string(text, nullptr)) : std::nullopt);
        if (text) {
            g_variant_unref(text);
        }
        g_variant_unref(item);
    }
    browser->OnBridgeCall(arguments);
    return TRUE;
}

// The main frame shows a new document from the moment its load commits, under the final
// address after any redirect; a call still in flight from the document before is judged
// by the one shown.
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, std::string* documentUri) {
    if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(view);
        *documentUri = uri ? uri : "";
    }
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, std::string* documentUri) {
    documentUri->clear();
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
    return TRUE;
}

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    const int answer = platform::MessageBox(webkit_script_dialog_get_message(dialog), "提示",
                                            platform::MB_ICONERROR);
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(dialog, answer == platform::IDOK);
    }
    return TRUE;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, BrowserKeyFilter* filter) {
    return filter->OnKeyPress(event->keyval, (event->state & GDK_CONTROL_MASK) != 0);
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, BrowserKeyFilter* filter) {
    filter->OnKeyRelease(event->keyval);
    return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, BrowserKeyFilter* filter) {
    filter->Reset();
    return FALSE;
}

GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action,
                    CWebBrowser2::NewWindowHandler* handler) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    (*handler)(uri ? uri : "");
    return nullptr;
}

}  // namespace

CWebBrowser2::~CWebBrowser2() {
    if (m_pView) {
        g_signal_handlers_disconnect_by_data(m_pView.get(), &m_keyFilter);
        g_signal_handlers_disconnect_by_data(m_pView.get(), &m_onNewWindow);
        g_signal_handlers_disconnect_by_data(m_pView.get(), this);
        g_signal_handlers_disconnect_by_data(m_pView.get(), &m_strDocumentUri);
    }
}

GtkWidget* CWebBrowser2::Create(const std::string& programPath, NewWindowHandler onNewWindow,
                                BridgeHandler onBridgeCall) {
    m_onNewWindow = std::move(onNewWindow);
    m_onBridgeCall = std::move(onBridgeCall);
    m_strProgramPath = programPath;
    // A context of the page's own, which the view holds from its creation on.
    const GObjectPtr<WebKitWebContext> pageContext = m_network.CreateContext(GetLauncherContext().GetInstallPath());
    WebKitWebContext* context = pageContext.get();
    // window.external comes from the extension, in the main frame of the entry page's
    // origin only. Without it the page has no bridge, and no login can reach the launcher.
    if (const std::string& folder = ProcessExtensionFolder().Path(); !folder.empty()) {
        webkit_web_context_set_web_extensions_directory(context, folder.c_str());
        ShareBridgeSettings(context);
    } else {
        LogError("page bridge unavailable", "CWebBrowser2::Create");
    }
    const GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    WebKitUserStyleSheet* style = webkit_user_style_sheet_new(
        kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER,
        nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content.get(), style);
    webkit_user_style_sheet_unref(style);

    // The view starts with a floating reference; sinking it makes it the owner's.
    m_pView.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                                 "user-content-manager", content.get(),
                                                                 nullptr))));
    WebKitWebView* view = m_pView.get();
    m_network.Attach(view);

    g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
    g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyPress), &m_keyFilter);
    g_signal_connect(view, "key-release-event", G_CALLBACK(OnKeyRelease), &m_keyFilter);
    g_signal_connect(view, "focus-out-event", G_CALLBACK(OnFocusOut), &m_keyFilter);
    g_signal_connect(view, "create", G_CALLBACK(OnCreate), &m_onNewWindow);
    g_signal_connect(view, "user-message-received", G_CALLBACK(OnUserMessage), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &m_strDocumentUri);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), &m_strDocumentUri);
    return GTK_WIDGET(view);
}

GtkWidget* CWebBrowser2::GetWidget() const { return GTK_WIDGET(m_pView.get()); }

void CWebBrowser2::Prewarm() {
    // A view starts its web process at the first thing it asks of it; an empty script in
    // the empty initial document is the least that can be asked.
    if (m_pView) {
        webkit_web_view_evaluate_javascript(m_pView.get(), "", 0, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    }
}

void CWebBrowser2::SetBridgeOrigin(const std::string& entryUrl) {
    m_strBridgeOrigin = PageOrigin(entryUrl);
    if (m_pView) {
        ShareBridgeSettings(webkit_web_view_get_context(m_pView.get()));
    }
}

void CWebBrowser2::ShareBridgeSettings(WebKitWebContext* context) {
    // A process started from now on reads the initialization data; one already running
    // gets the message before anything it is asked to load later.
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new(kPageBridgeInitType, g_strExternalMethodName.c_str(),
                               m_strProgramPath.c_str(), m_strBridgeOrigin.c_str()));
    webkit_web_context_send_message_to_all_extensions(
        context, webkit_user_message_new(kPageBridgeOriginMessageName,
                                         g_variant_new_string(m_strBridgeOrigin.c_str())));
}

void CWebBrowser2::OnBridgeCall(const std::vector<BridgeArgument>& arguments) {
    // The web process is not trusted with the rule: the shown document is judged here.
    if (!IsOfOrigin(m_strDocumentUri, m_strBridgeOrigin)) {
        LogError(fmt::format("page bridge call refused from {}", PageOrigin(m_strDocumentUri)),
                 "CWebBrowser2::OnBridgeCall");
        return;
    }
    m_onBridgeCall(arguments);
}

void CWebBrowser2::Navigate(const std::string& address) {
    if (m_pView) {
        webkit_web_view_load_uri(m_pView.get(), address.c_str());
    }
}

/*
 * Builds and owns the WebKit view. Create sets up a content manager that carries the bridge
 * script, its message handler and a style sheet without scroll bars, then connects the view's
 * signals to this file's callbacks. Script messages are turned into bridge arguments and handed to
 * theApp's dispatch object. The key filter and the new-window handler are members whose addresses
 * serve as signal data, so the destructor disconnects by those addresses before the view is
 * released and no callback reaches a destroyed member.
 */
#include "app/CWebBrowser2.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <vector>

#include "app/CImpIDispatch.h"
#include "app/CWebApp.h"
#include "app/CWebDlg.h"
#include "platform/MessageBox.h"

namespace {

// The page is shown without scroll bars and does not scroll, as a fixed panel.
constexpr const char* kNoScrollBars =
    "html { overflow: hidden !important; }\n"
    "::-webkit-scrollbar { display: none !important; width: 0 !important; height: 0 !important; }\n";

std::vector<BridgeArgument> ReadArguments(JSCValue* value) {
    std::vector<BridgeArgument> arguments;
    // A message that is not an array yields no arguments, which Invoke treats as a call with fewer
    // than two and ignores.
    if (!jsc_value_is_array(value)) {
        return arguments;
    }
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const int count = jsc_value_to_int32(length);
    g_object_unref(length);
    // Example: ["GetCommandLine", 5] gives {"GetCommandLine", nullopt}; a count of zero or less
    // adds nothing.
    for (int i = 0; i < count; ++i) {
        JSCValue* item = jsc_value_object_get_property_at_index(value, static_cast<guint>(i));
        if (jsc_value_is_string(item)) {
            char* text = jsc_value_to_string(item);
            arguments.emplace_back(text);
            g_free(text);
        } else {
            arguments.emplace_back(std::nullopt);
        }
        g_object_unref(item);
    }
    return arguments;
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    // Invoke's answer is not sent back to the page from here; with no main window Invoke answers
    // empty text.
    if (theApp.m_pDispatch) {
        theApp.m_pDispatch->Invoke(ReadArguments(webkit_javascript_result_get_js_value(result)),
                                   theApp.m_pMainWnd);
    }
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
    // Returning TRUE claims the event, so no context menu is shown.
    return TRUE;
}

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    const int answer = platform::MessageBox(webkit_script_dialog_get_message(dialog), "提示",
                                            platform::MB_ICONERROR);
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        // Only confirm dialogs take an answer: OK confirms, any other answer refuses.
        webkit_script_dialog_confirm_set_confirmed(dialog, answer == platform::IDOK);
    }
    // TRUE tells WebKit the dialog was handled, so it shows none of its own.
    return TRUE;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, BrowserKeyFilter* filter) {
    // A TRUE answer from the filter stops the press before the page sees it.
    return filter->OnKeyPress(event->keyval, (event->state & GDK_CONTROL_MASK) != 0);
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, BrowserKeyFilter* filter) {
    filter->OnKeyRelease(event->keyval);
    // Releases always pass on to the page; the filter only forgets the key.
    return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, BrowserKeyFilter* filter) {
    // Releases that happen while focus is elsewhere never arrive, so without this a key would stay
    // held and keep swallowing presses.
    filter->Reset();
    return FALSE;
}

GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action,
                    CWebBrowser2::NewWindowHandler* handler) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    (*handler)(uri ? uri : "");
    // Returning no view refuses the new window; the handler decides what becomes of the address.
    return nullptr;
}

}  // namespace

CWebBrowser2::~CWebBrowser2() {
    if (m_pView) {
        // A later signal from the view must not call into the filter or handler once this object
        // is gone.
        g_signal_handlers_disconnect_by_data(m_pView, &m_keyFilter);
        g_signal_handlers_disconnect_by_data(m_pView, &m_onNewWindow);
        g_object_unref(m_pView);
    }
}

GtkWidget* CWebBrowser2::Create(const std::string& programPath, NewWindowHandler onNewWindow) {
    m_onNewWindow = std::move(onNewWindow);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string signal =
        std::string("script-message-received::") + CImpIDispatch::kMessageHandlerName;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(OnScriptMessage), nullptr);
    webkit_user_content_manager_register_script_message_handler(
        content, CImpIDispatch::kMessageHandlerName);
    // Top frame only: an embedded frame of another site must not reach the bridge.
    WebKitUserScript* script = webkit_user_script_new(
        CImpIDispatch::PageScript(programPath).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    WebKitUserStyleSheet* style = webkit_user_style_sheet_new(
        kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER,
        nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, style);
    webkit_user_style_sheet_unref(style);

    m_pView = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
    // The view holds its own reference to the content manager, so this one is dropped.
    g_object_unref(content);
    // Claims the widget's floating reference so the view stays owned by this object whatever
    // container it is placed in.
    g_object_ref_sink(m_pView);

    g_signal_connect(m_pView, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
    g_signal_connect(m_pView, "script-dialog", G_CALLBACK(OnScriptDialog), nullptr);
    g_signal_connect(m_pView, "key-press-event", G_CALLBACK(OnKeyPress), &m_keyFilter);
    g_signal_connect(m_pView, "key-release-event", G_CALLBACK(OnKeyRelease), &m_keyFilter);
    g_signal_connect(m_pView, "focus-out-event", G_CALLBACK(OnFocusOut), &m_keyFilter);
    g_signal_connect(m_pView, "create", G_CALLBACK(OnCreate), &m_onNewWindow);
    return GTK_WIDGET(m_pView);
}

GtkWidget* CWebBrowser2::GetWidget() const { return GTK_WIDGET(m_pView); }

void CWebBrowser2::Prewarm() {
    // A view starts its web process at the first thing it asks of it; an empty script in
    // the empty initial document is the least that can be asked.
    if (m_pView) {
        webkit_web_view_evaluate_javascript(m_pView, "", 0, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    }
}

void CWebBrowser2::Navigate(const std::string& address) {
    // Before Create there is no view and the address is ignored.
    if (m_pView) {
        webkit_web_view_load_uri(m_pView, address.c_str());
    }
}

// The page half of the page bridge, loaded into each web process of the launcher's
// browser. It defines window.external only in a main frame showing a document of the
// entry page's origin, so neither an embedded frame nor a page of another site that the
// main frame moved to (a redirect, a script, a link aimed at the top) reaches the
// launcher or learns its program path. The member answers at once, as the page expects
// a synchronous result, and hands every call to the browser on the UI thread, which
// checks the origin again.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "app/PageBridgeMessage.h"
#include "app/PageOrigin.h"

namespace {

struct Bridge {
    std::string member;
    std::string programPath;
    // The entry page's origin; "null" (no document has it) until the launcher knows it.
    std::string origin;
};

// Set once when the web process loads the extension, and kept for the process's life;
// only the origin changes, when the launcher names it.
Bridge* g_bridge = nullptr;

JSCValue* Call(GPtrArray* arguments, WebKitWebPage* page) {
    JSCContext* context = jsc_context_get_current();
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE(kPageBridgeArgumentsType));
    bool methodIsGetCommandLine = false;
    for (guint i = 0; i < arguments->len; ++i) {
        auto* argument = static_cast<JSCValue*>(g_ptr_array_index(arguments, i));
        GVariant* text = nullptr;
        if (jsc_value_is_string(argument)) {
            char* value = jsc_value_to_string(argument);
            text = g_variant_new_string(value);
            if (i + 2 == arguments->len) {
                methodIsGetCommandLine = g_strcmp0(value, "GetCommandLine") == 0;
            }
            g_free(value);
        }
        g_variant_builder_add_value(&builder, g_variant_new_maybe(G_VARIANT_TYPE_STRING, text));
    }
    WebKitUserMessage* message = webkit_user_message_new(kPageBridgeMessageName,
                                                         g_variant_builder_end(&builder));
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
    if (arguments->len < 2) {
        return jsc_value_new_undefined(context);
    }
    return jsc_value_new_string(context, methodIsGetCommandLine ? g_bridge->programPath.c_str() : "");
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
    const char* uri = webkit_frame_get_uri(frame);
    if (!webkit_frame_is_main_frame(frame) || !IsOfOrigin(uri ? uri : "", g_bridge->origin)) {
        return;
    }
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* member = jsc_value_new_function_variadic(context, g_bridge->member.c_str(),
                                                       G_CALLBACK(Call), page, nullptr,
                                                       JSC_TYPE_VALUE);
    JSCValue* external = jsc_value_new_object(context, nullptr, nullptr);
    jsc_value_object_set_property(external, g_bridge->member.c_str(), member);
    // Frozen and fixed on the window before any page script runs: a page cannot swap it.
    JSCValue* install = jsc_context_evaluate(context,
        "(function (external) {"
        "  Object.freeze(external);"
        "  Object.defineProperty(window, 'external', { value: external, enumerable: true });"
        "})", -1);
    JSCValue* result = jsc_value_function_call(install, JSC_TYPE_VALUE, external, G_TYPE_NONE);
    g_object_unref(result);
    g_object_unref(install);
    g_object_unref(external);
    g_object_unref(member);
    g_object_unref(context);
}

// The launcher names the entry page's origin once it has read its configuration, after
// this process may have started; it arrives before the entry page's load does.
gboolean OnExtensionMessage(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kPageBridgeOriginMessageName) != 0) {
        return FALSE;
    }
    GVariant* origin = webkit_user_message_get_parameters(message);
    if (origin && g_variant_is_of_type(origin, G_VARIANT_TYPE(kPageBridgeOriginType))) {
        g_bridge->origin = g_variant_get_string(origin, nullptr);
    }
    return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
    if (g_bridge || !userData ||
        !g_variant_is_of_type(const_cast<GVariant*>(userData), G_VARIANT_TYPE(kPageBridgeInitType))) {
        return;
    }
    const char* member = nullptr;
    const char* programPath = nullptr;
    const char* origin = nullptr;
    g_variant_get(const_cast<GVariant*>(userData), "(&s&s&s)", &member, &programPath, &origin);
    g_bridge = new Bridge{member, programPath, origin};
    g_signal_connect(extension, "user-message-received", G_CALLBACK(OnExtensionMessage), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(OnWindowObjectCleared), nullptr);
}

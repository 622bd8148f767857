// The floor of this stack for the start-up benchmark: a GTK window holding a WebKit view
// that loads one page, and nothing else, in the two orders a bare program can take:
//   webview_floor URL window-first   the window is shown and drawn, then the web view made
//                                    and the page asked for: the soonest the window can be
//                                    on screen, as making a web view holds the UI thread;
//   webview_floor URL page-first     the page is asked for, then the window shown: the
//                                    soonest the page can load, as its web process starts
//                                    before the window's first frame.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

#include "app/LayerLayout.h"

namespace {

struct Floor {
    GtkWidget* window;
    const char* address;
};

WebKitWebView* AddView(GtkWidget* window) {
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    return WEBKIT_WEB_VIEW(view);
}

void LoadAfterFirstFrame(GdkFrameClock* clock, Floor* floor) {
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(&LoadAfterFirstFrame), floor);
    WebKitWebView* view = AddView(floor->window);
    gtk_widget_show(GTK_WIDGET(view));
    webkit_web_view_load_uri(view, floor->address);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 3) {
        return 2;
    }
    const bool pageFirst = std::strcmp(argv[2], "page-first") == 0;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), layer_layout::kWidth, layer_layout::kHeight);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    Floor floor{window, argv[1]};
    if (pageFirst) {
        webkit_web_view_load_uri(AddView(window), floor.address);
    }
    gtk_widget_show_all(window);
    if (!pageFirst) {
        g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(LoadAfterFirstFrame), &floor);
    }
    gtk_main();
    return 0;
}

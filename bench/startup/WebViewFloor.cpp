// The floor of this stack for the start-up benchmark: a GTK window holding a WebKit view
// that loads one page, and nothing else.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/LayerLayout.h"

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), layer_layout::kWidth, layer_layout::kHeight);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// The demo game: shows the command line the launcher started it with. When
// VELKAR_DEMO_ARGS_FILE is set it also writes its arguments there, one per line,
// for the end-to-end tests.
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (const char* argsFile = std::getenv("VELKAR_DEMO_ARGS_FILE")) {
        std::ofstream out(argsFile);
        for (int i = 1; i < argc; ++i) {
            out << argv[i] << "\n";
        }
    }
    if (std::getenv("VELKAR_DEMO_NO_WINDOW") || !gtk_init_check(&argc, &argv)) {
        return 0;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Velkar demo game");
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 360);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    std::string text = "<span size='xx-large' weight='bold'>Velkar</span>\n\n"
                       "The launcher started the game with:\n";
    for (int i = 1; i < argc; ++i) {
        gchar* escaped = g_markup_escape_text(argv[i], -1);
        text += std::string("<tt>") + escaped + "</tt>\n";
        g_free(escaped);
    }
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), text.c_str());
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_container_add(GTK_CONTAINER(window), label);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

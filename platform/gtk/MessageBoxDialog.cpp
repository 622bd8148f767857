#include "platform/gtk/MessageBoxDialog.h"

#include <gtk/gtk.h>

#include "platform/MessageBox.h"

namespace platform {

namespace {

GtkMessageType IconOf(unsigned type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION:
        return GTK_MESSAGE_QUESTION;
    case MB_ICONEXCLAMATION:
        return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION:
        return GTK_MESSAGE_INFO;
    default:
        return GTK_MESSAGE_OTHER;
    }
}

// The launcher's window the box belongs to: the active one, else any visible one.
GtkWindow* OwnerWindow() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* owner = nullptr;
    for (GList* item = windows; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (!gtk_widget_get_visible(GTK_WIDGET(window)) || GTK_IS_MESSAGE_DIALOG(window)) {
            continue;
        }
        if (!owner || gtk_window_is_active(window)) {
            owner = window;
        }
    }
    g_list_free(windows);
    return owner;
}

int ShowDialog(const std::string& text, const std::string& caption, unsigned type) {
    const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    GtkWidget* dialog =
        gtk_message_dialog_new(OwnerWindow(), GTK_DIALOG_MODAL, IconOf(type),
                               yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    if (yesNo) {
        // Yes is the default button, and holds the focus so that Enter answers it.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
        gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES));
    }
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (!yesNo) {
        return IDOK;
    }
    // A Yes/No box closed without an answer (Escape, the window's close) counts as No.
    return response == GTK_RESPONSE_YES ? IDYES : IDNO;
}

}  // namespace

void InstallGtkMessageBoxHandler() { SetMessageBoxHandler(ShowDialog); }

}  // namespace platform

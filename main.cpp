// The launcher executable: GTK's start, then the application object's three phases.
#include <gtk/gtk.h>

#include "app/CWebApp.h"
#include "platform/gtk/MessageBoxDialog.h"

int main(int argc, char** argv) {
    // Taken before GTK removes its own options: the game gets the command line as given.
    theApp.m_lpCmdLine.assign(argv, argv + argc);
    gtk_init(&argc, &argv);
    platform::InstallGtkMessageBoxHandler();
    if (!theApp.InitApplication()) {
        return -1;
    }
    theApp.InitInstance();
    return theApp.ExitInstance();
}

// The message boxes on GTK: a modal GtkMessageDialog with the caption as its title, the
// icon of the box's type and OK or Yes/No, above the launcher's active window. In a
// Yes/No box Yes is the default: Enter answers Yes, Escape or closing the box No.
#pragma once

namespace platform {

// Makes platform::MessageBox show dialogs; the start-up installs it once GTK is up.
void InstallGtkMessageBoxHandler();

}  // namespace platform

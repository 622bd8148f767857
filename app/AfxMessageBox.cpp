/*
 * Shows a message box captioned with the application name, adding a question or exclamation icon
 * when the style names none.
 */
#include "app/AfxMessageBox.h"

#include "foundation/LauncherContext.h"
#include "platform/MessageBox.h"

int AfxMessageBox(const std::string& text, unsigned type) {
    using namespace platform;
    if ((type & MB_ICONMASK) == 0) {
        type |= (type & MB_TYPEMASK) == MB_YESNO ? MB_ICONQUESTION : MB_ICONEXCLAMATION;
    }
    return MessageBox(text, GetLauncherContext().GetAppName(), type);
}

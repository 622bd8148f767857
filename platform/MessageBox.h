// Modal message boxes (stands for MessageBoxW): the windows install a handler that shows
// a dialog; until then, or without a display, the text goes to stderr and the box
// answers as if dismissed (IDOK for MB_OK, IDNO for MB_YESNO).
#pragma once

#include <functional>
#include <string>

#include "platform/DialogResults.h"

namespace platform {

// Buttons (low four bits) and icons, as Win32 numbers them.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_TYPEMASK = 0x0F;
constexpr unsigned MB_ICONMASK = 0xF0;

// Shows the box and answers the button chosen; called on the UI thread.
using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned type)>;

// Replaces the handler; an empty one restores the stderr answer.
void SetMessageBoxHandler(MessageBoxHandler handler);

int MessageBox(const std::string& text, const std::string& caption, unsigned type);

}  // namespace platform

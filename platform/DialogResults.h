// What a modal dialog or a message box answers: the button that ended it, as Win32
// numbers them.
#pragma once

namespace platform {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

}  // namespace platform

// The X server's one pointer and keyboard, moved, pressed and typed as a player's
// (XTest), on the display GTK uses.
#pragma once

// Screen coordinates.
void MovePointer(int x, int y);
// Button 1 is the left one, 3 the right one.
void PressButton(bool down, unsigned button = 1);
// Pressed and let go; `symbol` is a KeySym (XK_Return), left to Xlib's headers, whose
// macros would break headers included after them.
void TapKey(unsigned long symbol);

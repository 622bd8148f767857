// Windows of another process on the X display (stands for EnumWindows with
// GetWindowThreadProcessId and ShowWindowAsync). Needs GTK's X11 display.
#pragma once

namespace platform {

// The first top-level window (top of the stacking order first, visible or not, a window
// manager's frame looked through) whose _NET_WM_PID is `pid`; 0 when there is none.
unsigned long FindProcessWindow(int pid);

// Asks the window manager to maximize the window (_NET_WM_STATE), without waiting.
void MaximizeWindow(unsigned long window);

}  // namespace platform

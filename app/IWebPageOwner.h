// What the web page layer asks of the window that owns it: the buttons and the game
// start hide, minimize and end the main window through here.
#pragma once

#include "platform/ShowCommands.h"

class IWebPageOwner {
public:
    // Hides, shows or minimizes the window with its web page layer (SW_* commands).
    virtual void ShowWindow(int command) = 0;
    // Ends the window's run after the game started.
    virtual void Cancel() = 0;
    // Ends the window's run by the close button.
    virtual void Close() = 0;

protected:
    ~IWebPageOwner() = default;
};

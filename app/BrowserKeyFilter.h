// Which key presses the page never sees: F5 (refresh) and Ctrl with O, P or N (open,
// print, new window). As the key states at the time of the press decide, any key press
// while F5 is held is swallowed too, and so is any press with Ctrl while O, P or N is held.
// Key values are X keysyms (GDK_KEY_*).
#pragma once

#include <set>

class BrowserKeyFilter {
public:
    // Answers true when the press is to be swallowed.
    bool OnKeyPress(unsigned keyval, bool ctrlDown);
    void OnKeyRelease(unsigned keyval);
    // Focus went elsewhere: releases that follow will not be seen.
    void Reset();

private:
    std::set<unsigned> m_held;
};

// What a player does on the display, done through the real windows: answering a message
// box with keys, pressing the launcher's close button. The windows are found by the
// process that owns them (xdotool, xprop); there is no window manager on the test display.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

// Focuses the dialog of `pid` and presses `keys` (xdotool key names); the dialog's title,
// or nullopt when no dialog of `pid` showed within `timeout`.
std::optional<std::string> AnswerDialog(pid_t pid, const std::string& keys,
                                        std::chrono::seconds timeout);

// True once the launcher `pid`'s main window shows, false when not within `timeout`.
bool MainWindowShows(pid_t pid, std::chrono::seconds timeout);

// Clicks the close button of the launcher `pid`'s main window; false when the window did
// not show within `timeout`.
bool PressCloseButton(pid_t pid, std::chrono::seconds timeout);

// The main window of `pid` (an X window id), or nullopt when none showed within `timeout`;
// and the click on its close button, for a test that must press it at a chosen moment.
std::optional<std::string> FindMainWindow(pid_t pid, std::chrono::seconds timeout);
void PressCloseButtonOf(const std::string& window);

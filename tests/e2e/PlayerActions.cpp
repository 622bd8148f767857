#include "e2e/PlayerActions.h"

#include <cstdio>
#include <sstream>

#include "app/LayerLayout.h"
#include "testkit/WaitUntil.h"

namespace {

std::string Run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    return output;
}

// The first visible window of `pid` that is (or is not) a dialog.
std::optional<std::string> FindWindow(pid_t pid, bool dialog) {
    std::istringstream windows(
        Run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    for (std::string window; windows >> window;) {
        const bool isDialog = Run("xprop -id " + window + " _NET_WM_WINDOW_TYPE 2>/dev/null")
                                  .find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
        if (isDialog == dialog) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<std::string> WaitForWindow(pid_t pid, bool dialog, std::chrono::seconds timeout) {
    std::optional<std::string> window;
    WaitUntil([&] { return (window = FindWindow(pid, dialog)).has_value(); }, timeout);
    return window;
}

}  // namespace

std::optional<std::string> AnswerDialog(pid_t pid, const std::string& keys,
                                        std::chrono::seconds timeout) {
    const auto dialog = WaitForWindow(pid, true, timeout);
    if (!dialog) {
        return std::nullopt;
    }
    std::string title = Run("xdotool getwindowname " + *dialog);
    if (!title.empty() && title.back() == '\n') {
        title.pop_back();
    }
    Run("xdotool windowfocus --sync " + *dialog + " key --clearmodifiers " + keys);
    return title;
}

bool MainWindowShows(pid_t pid, std::chrono::seconds timeout) {
    return WaitForWindow(pid, false, timeout).has_value();
}

bool PressCloseButton(pid_t pid, std::chrono::seconds timeout) {
    const auto window = WaitForWindow(pid, false, timeout);
    if (!window) {
        return false;
    }
    PressCloseButtonOf(*window);
    return true;
}

std::optional<std::string> FindMainWindow(pid_t pid, std::chrono::seconds timeout) {
    return WaitForWindow(pid, false, timeout);
}

void PressCloseButtonOf(const std::string& window) {
    // The layer lies over the whole window.
    constexpr layer_layout::Rect button = layer_layout::kCloseButton;
    // From a corner of the screen onto the button, as a player's pointer comes: a window
    // that appears under a pointer at rest is not told the pointer is over it.
    Run("xdotool mousemove --sync 0 0 mousemove --sync --window " + window + " " +
        std::to_string(button.x + button.width / 2) + " " +
        std::to_string(button.y + button.height / 2) + " click 1");
}

#include "support/DisplayHold.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

// The socket of a local display ":N" or ":N.S"; empty for any other form.
std::string LocalSocket(const std::string& display) {
    if (display.empty() || display[0] != ':') {
        return "";
    }
    const std::string number = display.substr(1, display.find('.') - 1);
    return "/tmp/.X11-unix/X" + number;
}

}  // namespace

void HoldTestDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        return;
    }
    const std::string socket = LocalSocket(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    struct stat info {};
    Display* connection = nullptr;
    while (!(connection = XOpenDisplay(nullptr))) {
        // Only a server that is there can be in a reset; anything else fails once.
        if (socket.empty() || ::stat(socket.c_str(), &info) != 0 ||
            std::chrono::steady_clock::now() > deadline) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Closed by the process's end, not before.
    static Display* const held = connection;
    static_cast<void>(held);
}

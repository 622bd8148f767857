/*
 * Shows a message through a handler the program may install; without one it prints the message to
 * standard error and returns a fixed answer.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex g_handlerMutex;
MessageBoxHandler g_handler;
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

int MessageBox(const std::string& text, const std::string& caption, unsigned type) {
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        // The handler is copied under the lock and called outside it. A handler may then itself
        // call SetMessageBoxHandler or MessageBox without deadlocking, and a concurrent
        // replacement cannot destroy it mid-call.
        handler = g_handler;
    }
    if (handler) {
        return handler(text, caption, type);
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // With no handler, a yes/no box answers No and every other kind answers OK.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

}  // namespace platform

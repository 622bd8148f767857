/*
 * Polls a condition with a growing pause until it holds or a deadline on the steady clock passes.
 */
#include "testkit/WaitUntil.h"

#include <algorithm>
#include <thread>

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::chrono::milliseconds pause(1);
    while (!condition()) {
        // The condition is checked before the deadline, so even a zero timeout asks it once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        // Pauses run 1, 2, 4, 8, 16 and 32 ms, then 50 ms each.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return true;
}

bool GoneWithin(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    // symlink_status looks at the link itself, not at its target.
    return WaitUntil([&] { return !std::filesystem::exists(std::filesystem::symlink_status(path)); }, timeout);
}

// Waiting for something another thread or process brings about, by asking again until it
// holds or the time is up.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

// True once `condition` holds; false when it still does not after `timeout`. Asks again
// soon at first, then less often, so that a long wait costs little.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// True once nothing is at `path` (not even a dangling link), within `timeout`.
bool GoneWithin(const std::filesystem::path& path, std::chrono::milliseconds timeout);

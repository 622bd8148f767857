// Reading a small file whole (a /proc entry, a settings file) through a descriptor that
// a program started meanwhile does not inherit.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The file's bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileText(const std::string& path);

}  // namespace platform

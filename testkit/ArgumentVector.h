// The argument vector that exec and posix_spawn take.
#pragma once

#include <string>
#include <vector>

// Points into `args`, which must outlive it; ends with a null pointer.
std::vector<char*> ArgumentVector(const std::vector<std::string>& args);

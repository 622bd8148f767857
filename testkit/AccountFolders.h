// A fresh account's folders under one home folder: HOME and the XDG folders the launcher
// uses, for a test, a benchmark or a launcher run to point the environment at.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Creates the folders (empty when `home` was) and answers each environment variable's
// name with its folder.
std::vector<std::pair<std::string, std::string>> MakeAccountFolders(const std::string& home);

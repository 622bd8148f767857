// Reads a desktop entry the way a desktop does, to check what the shortcuts start.
#pragma once

#include <map>
#include <string>
#include <vector>

// The keys of the [Desktop Entry] group, their string escapes undone.
std::map<std::string, std::string> ReadDesktopEntry(const std::string& text);

// An Exec value (string escapes already undone) split into its arguments by the
// quoting rules, "%%" read as "%".
std::vector<std::string> SplitExec(const std::string& exec);

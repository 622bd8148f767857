// Text of a freedesktop desktop entry that starts a program, the stand-in for a
// shell link: Exec holds the program and its one argument quoted by the Desktop Entry
// rules, so that any path or argument reaches the program unchanged.
#pragma once

#include <string>
#include <string_view>

// `arguments` is passed as one argument, or none when empty.
std::string DesktopEntryText(std::string_view name, std::string_view target,
                             std::string_view arguments);

// One argument of an Exec key: quoted when it holds a reserved character, "%" doubled,
// then escaped as a string value.
std::string ExecArgument(std::string_view argument);

// Starting a program (stands for CreateProcessW): the program is an open file, the one
// that was checked, executed as it is (an ELF executable; no shell, no interpreter);
// every argument its own argv entry, a working folder, the launcher's environment, a
// session of its own (the new console's counterpart) so the program outlives the
// launcher. It inherits standard input, output and error and no other descriptor of
// the launcher. Nobody waits for it.
#pragma once

#include <string>
#include <vector>

#include "platform/FileDescriptor.h"

namespace platform {

// `arguments` are the program's whole argv, its first word included. Answers the new
// process id, or -1 when the program could not be started (errno-style code in *error).
int StartProcess(const FileDescriptor& program, const std::vector<std::string>& arguments,
                 const std::string& workingFolder, int* error);

// Gives the program's owner the right to execute it when the owner lacks it, leaving the
// other permissions as they are: archives from hosts that record no Unix mode leave every
// file readable only. False when the mode cannot be changed (errno-style code in *error).
bool MakeExecutableForOwner(const FileDescriptor& program, int* error);

}  // namespace platform

// The launcher's log of this test process, read back after closing it (the log offers
// no other flush).
#pragma once

#include <string>

std::string CloseAndReadLog();

// The log file as it stands, without opening the log here (which would start the file
// anew): for a log that a child process wrote and closed.
std::string ReadLogFile();

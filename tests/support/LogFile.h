// The launcher's log of this test process, read back after closing it (the log offers
// no other flush).
#pragma once

#include <string>

std::string CloseAndReadLog();

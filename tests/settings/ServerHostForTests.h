// The tests' way to reach a loopback server: their build-settings library (tests/settings)
// requests the three endpoints from the server set here instead of the built-in one.
#pragma once

#include <string>

// "http://127.0.0.1:N" moves the endpoints there, "" restores the built-in server.
void SetServerHostForTests(const std::string& host);

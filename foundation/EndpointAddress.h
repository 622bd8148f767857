// The address actually requested for one of the three endpoints (g_strConfigUrl,
// g_strErrorUrl, g_strInfoUrl). Defined by the executable's build-settings library
// (BuildSettings.h): the launcher requests the endpoint unchanged; the tests' library
// moves the built-in server to their loopback server.
#pragma once

#include <string>

// Safe from any thread.
std::string EndpointAddress(const std::string& endpoint);

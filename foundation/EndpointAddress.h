// The address actually requested for one of the three endpoints (g_strConfigUrl,
// g_strErrorUrl, g_strInfoUrl). The build fixes the launcher server; tests move every
// endpoint to their loopback server with SetServerHostForTests.
#pragma once

#include <string>

// `endpoint` with its built-in server part (VELKAR_SERVER_HOST) replaced by the test
// host when one is set; otherwise `endpoint` unchanged. Safe from any thread.
std::string EndpointAddress(const std::string& endpoint);

// Tests only: "http://127.0.0.1:N" moves the endpoints there, "" restores the built-in server.
void SetServerHostForTests(const std::string& host);

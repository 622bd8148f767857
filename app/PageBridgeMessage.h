// What the browser and its web process extension exchange for the page bridge. The
// extension gets the member name and the launcher's program path when it starts, and
// sends each call of the member in the main frame to the browser as one user message.
#pragma once

// The extension's initialization data: (member name, program path).
constexpr const char* kPageBridgeInitType = "(ss)";
// The user message of one call; its parameters are the call's arguments in call order,
// each a string or nothing when the argument was not a string.
constexpr const char* kPageBridgeMessageName = "velkar-page-bridge-call";
constexpr const char* kPageBridgeArgumentsType = "ams";

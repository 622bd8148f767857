// What the browser and its web process extension exchange for the page bridge. The
// extension gets the member name, the launcher's program path and the entry page's
// origin when it starts, and the origin again whenever the launcher sets it; it sends
// each call of the member to the browser as one user message.
#pragma once

// The extension's initialization data: (member name, program path, entry page origin).
constexpr const char* kPageBridgeInitType = "(sss)";
// The entry page's origin (a string, as PageOrigin gives it), sent to every web process:
// the member is defined only in a main frame showing a document of that origin.
constexpr const char* kPageBridgeOriginMessageName = "velkar-page-bridge-origin";
constexpr const char* kPageBridgeOriginType = "s";
// The user message of one call; its parameters are the call's arguments in call order,
// each a string or nothing when the argument was not a string.
constexpr const char* kPageBridgeMessageName = "velkar-page-bridge-call";
constexpr const char* kPageBridgeArgumentsType = "ams";

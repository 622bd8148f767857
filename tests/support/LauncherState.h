// The launcher's process-wide state put back as a fresh process has it, so that the tests
// of one program also pass one after another in a single process. Each layer's reset
// also resets the layers below it; a test program resets the layers it links.
#pragma once

#include <string>

// A fresh account: HOME and the XDG folders (created, empty) under `home`, and the
// registry hives beneath them; XDG_RUNTIME_DIR is the session's `runtime`.
void UseFreshAccount(const std::string& home, const std::string& runtime);

// The message box handler.
void ResetPlatformState();
// With the platform's: the dump prefix, the report host, the tests' launcher context
// (registered, named after this program, without folders) and a new empty log in the account's state folder.
void ResetFoundationState();
// With the foundation's: the configuration map, the version flags, the download counters
// and the progress texts.
void ResetInstallState();

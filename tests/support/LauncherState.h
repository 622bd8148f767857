// The launcher's process-wide state put back as a fresh process has it, so that the tests
// of one program also pass one after another in a single process.
#pragma once

#include <string>

// A fresh account: HOME and the XDG folders (created, empty) under `home`, and the
// registry hives beneath them; XDG_RUNTIME_DIR is the session's `runtime`.
void UseFreshAccount(const std::string& home, const std::string& runtime);

// The configuration map, the version flags, the download counters and progress texts,
// the application object's folders and hooks, the dump prefix, the report host, the
// message box handler, and a new empty log in the account's state folder.
void ResetLauncherState();

// How start-up settles and creates the launcher's folders, apart from the application
// object so that each rule can be tried on folders of a test's own.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Result.h"

// The stored install folder when it is not empty and names something that exists, else
// "vk-<channel>" in `launcherFolder` (which ends with "/").
std::string ChooseInstallPath(const std::string& launcherFolder,
                              const std::string& storedInstallPath);

// Creates the install folder when it is missing, then the client folder, one level each;
// nothing when the client folder exists. Answers ERROR_SUCCESS or the Win32 code of the
// creation that failed (5 when writing is denied, 3 when the parent is missing).
platform::DWORD CreateLauncherFolders(const std::string& installPath,
                                      const std::string& clientPath);

// True when the words after the program word of `commandLine`, joined by one blank, are
// "/uninstall" in any case.
bool IsUninstallCommandLine(const std::vector<std::string>& commandLine);

/*
 * Builds the launcher copy's path from the install folder and the game title.
 */
#include "install/steps/LauncherCopy.h"

#include <fmt/format.h>

#include "foundation/Constants.h"
#include "foundation/LauncherContext.h"

std::string LauncherCopyPath() {
    return fmt::format("{}/{}.exe", GetLauncherContext().GetInstallPath(), g_strGameName);
}

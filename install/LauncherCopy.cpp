/*
 * Gives the launcher copy's path: install folder, game name, ".exe".
 */
#include "install/LauncherCopy.h"

#include <fmt/format.h>

#include "app/CWebApp.h"
#include "foundation/Constants.h"

std::string LauncherCopyPath() {
    return fmt::format("{}/{}.exe", theApp.GetInstallPath(), g_strGameName);
}

/*
 * Keeps one process-wide launcher context for tests: a program name and two folders. Tests settle
 * these values, and Reset restores them.
 */
#include "support/TestLauncherContext.h"

#include <filesystem>
#include <utility>

#include "platform/ProgramPath.h"

TestLauncherContext& TestLauncherContext::Get() {
    // Never destroyed: threads a test left running may still read it.
    static TestLauncherContext& context = *new TestLauncherContext;
    return context;
}

TestLauncherContext::TestLauncherContext() { Reset(); }

const char* TestLauncherContext::GetAppName() const { return m_strAppName.c_str(); }

std::string TestLauncherContext::GetInstallPath() const { return m_strInstallPath; }

std::string TestLauncherContext::GetClientPath() const { return m_strClientPath; }

void TestLauncherContext::SettleFolders(const std::string& installPath) {
    m_strInstallPath = installPath;
    // The client folder is always derived from the install folder, so "/opt/game" gives
    // "/opt/game/client".
    m_strClientPath = installPath + "/client";
}

void TestLauncherContext::NameProgram(std::string appName) { m_strAppName = std::move(appName); }

void TestLauncherContext::Reset() {
    // stem() drops the folder and the last extension, so "/usr/bin/launcher-tests.bin" gives
    // "launcher-tests".
    m_strAppName = std::filesystem::path(platform::GetProgramPath()).stem().string();
    m_strInstallPath.clear();
    m_strClientPath.clear();
}

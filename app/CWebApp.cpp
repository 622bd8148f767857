#include "app/CWebApp.h"

#include <filesystem>
#include <fmt/format.h>

#include "platform/ProgramPath.h"
#include "platform/SingleInstanceLock.h"

CWebApp theApp;

CWebApp::CWebApp()
    : m_strAppName(std::filesystem::path(platform::GetProgramPath()).stem().string()) {}

CWebApp::~CWebApp() = default;

std::string CWebApp::GetInstallPath() const { return m_strInstallPath; }

std::string CWebApp::GetClientPath() const { return m_strClientPath; }

const char* CWebApp::GetAppName() const { return m_strAppName.c_str(); }

void CWebApp::SettleFolders(const std::string& installPath) {
    m_strInstallPath = installPath;
    m_strClientPath = fmt::format("{}/client", installPath);
}

std::string CWebApp::GetLauncherFolder() {
    return std::filesystem::path(platform::GetProgramPath()).parent_path().string() + "/";
}

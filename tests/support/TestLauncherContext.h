// The launcher context of the test programs below the application, and of a test that
// runs as another program: the program's name and the folders a test settles, as the
// application object would hold them.
#pragma once

#include <string>

#include "foundation/LauncherContext.h"

class TestLauncherContext final : public ILauncherContext {
public:
    // The one context of this process, which every test's reset registers anew.
    static TestLauncherContext& Get();

    const char* GetAppName() const override;
    std::string GetInstallPath() const override;
    std::string GetClientPath() const override;

    // The install folder and the client folder "<install>/client" beneath it.
    void SettleFolders(const std::string& installPath);
    // The name of another program the test runs as, until the next Reset.
    void NameProgram(std::string appName);
    // This program's own name and both folders empty, as before start-up settles them.
    void Reset();

private:
    TestLauncherContext();

    std::string m_strAppName;
    std::string m_strInstallPath;
    std::string m_strClientPath;
};

// A launcher context of the test's own while the object lives: the program name it is
// given and no folders. The context registered before is registered again when it goes.
#pragma once

#include <string>

#include "foundation/LauncherContext.h"

class NamedLauncherContext final : public ILauncherContext {
public:
    explicit NamedLauncherContext(std::string appName);
    ~NamedLauncherContext();
    NamedLauncherContext(const NamedLauncherContext&) = delete;
    NamedLauncherContext& operator=(const NamedLauncherContext&) = delete;

    const char* GetAppName() const override { return m_strAppName.c_str(); }
    std::string GetInstallPath() const override { return {}; }
    std::string GetClientPath() const override { return {}; }

private:
    std::string m_strAppName;
    const ILauncherContext* m_pPrevious;
};

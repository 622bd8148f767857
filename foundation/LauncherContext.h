// What the layers below the application object need to know of the running launcher:
// the program's name and the folders start-up settled. The application object provides
// it; the log, the crash dumps and the install steps read it through here.
#pragma once

#include <string>

class ILauncherContext {
public:
    // The program file's base name without extension; valid for the whole process.
    virtual const char* GetAppName() const = 0;
    // Copies of the settled folders; empty before start-up settles them.
    virtual std::string GetInstallPath() const = 0;
    virtual std::string GetClientPath() const = 0;

protected:
    ~ILauncherContext() = default;
};

// Registers the context, in place of any registered before; called before any thread
// that reads it starts.
void SetLauncherContext(const ILauncherContext* context);
// Withdraws `context` when it is the registered one, so that nothing reads it once its
// object is gone; another registered context stays.
void UnsetLauncherContext(const ILauncherContext* context);
// The registered context; a program that registers none (a test tool) gets its own
// program name and no folders.
const ILauncherContext& GetLauncherContext();
